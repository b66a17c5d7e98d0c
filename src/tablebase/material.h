#pragma once
// Material signatures: which men each side has, as one integer, so that a
// position finds its table with one hash lookup. Four bits per piece code
// (pawn to queen, kings are always there), white's in the low half and
// black's 32 bits higher, so that swapping the colours is a rotation.

#include <cstdint>
#include <string>
#include <string_view>

#include "board/position.h"

namespace quendrel::tb {

using Signature = uint64_t;

constexpr Signature signatureBit(PieceCode code) { return Signature{1} << (4 * code); }

// The same material with the colours swapped.
constexpr Signature mirrored(Signature s) { return (s >> 32) | (s << 32); }

inline Signature signatureOf(const Position& pos) {
    Signature s = 0;
    for (PieceType t = Pawn; t <= Queen; ++t) {
        s += static_cast<Signature>(pos.pieceCount[makePiece(White, t)]) << (4 * makePiece(White, t));
        s += static_cast<Signature>(pos.pieceCount[makePiece(Black, t)]) << (4 * makePiece(Black, t));
    }
    return s;
}

// The men of a table, in the table's colours: "white" is the side named
// first in the file name (KRPvKR: white has the rook and the pawn).
struct Material {
    int32_t count[16] = {};  // by piece code, kings included
    int32_t total = 0;
};

// Parses a table name such as "KRPvKR": each side a king followed by any of
// Q, R, B, N, P. False for anything else (and for more than 7 men).
bool parseTableName(std::string_view name, Material& material);

Signature signatureOf(const Material& material);
int32_t pawnCount(const Material& material, Colour c);

}  // namespace quendrel::tb
