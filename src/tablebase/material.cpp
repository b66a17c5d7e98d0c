/*
 * Turns a table's name into counts of men per side, and packs those counts into the integer
 * signature that a table is looked up by. parseTableName splits the name at the 'v' and lets
 * parseSide fill one Material twice, once per colour.
 */
#include "tablebase/material.h"

namespace quendrel::tb {

namespace {

PieceType typeOfLetter(char c) {
    switch (c) {
        case 'K': return King;
        case 'Q': return Queen;
        case 'R': return Rook;
        case 'B': return Bishop;
        case 'N': return Knight;
        case 'P': return Pawn;
        default: return NoPieceType;
    }
}

bool parseSide(std::string_view text, Colour c, Material& material) {
    // The king must come first and only once: a second K, as in KKvK, fails in the loop below.
    if (text.empty() || text[0] != 'K') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const PieceType t = typeOfLetter(text[i]);
        if (t == NoPieceType || (t == King && i != 0)) return false;
        ++material.count[makePiece(c, t)];
        ++material.total;
    }
    return true;
}

}  // namespace

bool parseTableName(std::string_view name, Material& material) {
    material = Material{};
    const size_t v = name.find('v');
    if (v == std::string_view::npos) return false;
    return parseSide(name.substr(0, v), White, material) && parseSide(name.substr(v + 1), Black, material) &&
           material.total <= 7;
}

Signature signatureOf(const Material& material) {
    Signature s = 0;
    for (PieceType t = Pawn; t <= Queen; ++t) {
        // A parsed table has at most 7 men, so no count outgrows its four bits and the sums never
        // carry into a neighbour.
        s += static_cast<Signature>(material.count[makePiece(White, t)]) << (4 * makePiece(White, t));
        s += static_cast<Signature>(material.count[makePiece(Black, t)]) << (4 * makePiece(Black, t));
    }
    return s;
}

int32_t pawnCount(const Material& material, Colour c) { return material.count[makePiece(c, Pawn)]; }

}  // namespace quendrel::tb
