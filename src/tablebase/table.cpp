/*
 * Turns a mapped table file into a TableLayout, and a position into a stream and an index within
 * it. parseTable moves one cursor through the file in its stored order, checking the space left as
 * it goes, and keeps pointers into the mapping, so a layout is usable only while its file stays
 * mapped. The piece order and group factors fixed there are what locate relies on later: it
 * arranges the position's men in the stream's order before encoding them.
 */
#include "tablebase/table.h"

#include <algorithm>

#include "core/bits.h"
#include "tablebase/bytes.h"
#include "tablebase/encoding.h"

namespace quendrel::tb {

namespace {

constexpr uint8_t WdlMagic[4] = {0x71, 0xE8, 0x23, 0x5D};
constexpr uint8_t DtzMagic[4] = {0xD7, 0x66, 0x0C, 0xA5};
constexpr uint8_t HeaderSplit = 1;
constexpr uint8_t HeaderPawns = 2;
constexpr uint8_t NoOrder = 0xF;
constexpr uint64_t ChecksumBytes = 16;

// The header's nibbles can hold any value from 0 to 15, so codes without a type from pawn to king
// are rejected here.
bool validPiece(int32_t code) { return code != 0 && typeOf(code) != 0 && typeOf(code) <= King && code < 16; }

// The stream's groups (men encoded together: the leading group, then runs
// of equal men) and their factors in the index, in the order the header
// gives for the leading group and the other side's pawns.
bool setGroups(const TableLayout& t, Stream& s, const int32_t order[2], int32_t file) {
    const int32_t total = t.material.total;
    // The leading group takes the first three or two men whatever they are; with pawns the count
    // starts at 0, so only equal men join it. Two kings followed by two equal rooks give the
    // lengths 2 and 2.
    int32_t firstLength = t.pawns ? 0 : t.uniqueTriple ? 3 : 2;
    int32_t groups = 0;
    s.groupLength[0] = 1;
    for (int32_t i = 1; i < total; ++i) {
        if (--firstLength > 0 || s.pieces[i] == s.pieces[i - 1]) {
            ++s.groupLength[groups];
        } else {
            s.groupLength[++groups] = 1;
        }
    }
    // The zero ends the list, and groups turns from the last index into the count that the checks
    // below use.
    s.groupLength[++groups] = 0;

    if (order[0] >= groups || (t.otherPawns && (order[1] >= groups || order[1] == order[0]))) return false;
    if (t.pawns && s.groupLength[0] > 5) return false;
    int32_t next = t.otherPawns ? 2 : 1;
    int32_t freeSquares = 64 - s.groupLength[0] - (t.otherPawns ? s.groupLength[1] : 0);
    uint64_t factor = 1;
    // The index is a mixed-radix number: each group's factor is the product of the placement
    // counts of the groups before it, and k is the place in that order, not the group's number.
    // With lengths 2 and 2 and order[0] = 1, group 1 gets factor 1 and C(62,2) = 1891 placements,
    // so group 0 gets factor 1891.
    for (int32_t k = 0; k < groups; ++k) {
        if (k == order[0]) {
            s.groupFactor[0] = factor;
            factor *= t.pawns          ? leadingPawnPlacements(s.groupLength[0], file)
                      : t.uniqueTriple ? UniqueTripleCount
                                       : KingPairCount;
        } else if (t.otherPawns && k == order[1]) {
            s.groupFactor[1] = factor;
            // Pawns have 48 squares, less those the leading pawns occupy: after two leading pawns,
            // 46 are left.
            factor *= binomial(s.groupLength[1], 48 - s.groupLength[0]);
        } else {
            // The remaining groups take their turns in piece order, each choosing from the squares
            // the earlier ones left free.
            if (next >= groups || freeSquares < s.groupLength[next]) return false;
            s.groupFactor[next] = factor;
            factor *= binomial(s.groupLength[next], freeSquares);
            freeSquares -= s.groupLength[next++];
        }
    }
    s.indexCount = factor;
    return next == groups && factor > 0;
}

// The header's piece list must be the table's men, leading pawns first.
bool piecesMatch(const TableLayout& t, const Stream& s) {
    int32_t count[16] = {};
    for (int32_t i = 0; i < t.material.total; ++i) {
        if (!validPiece(s.pieces[i])) return false;
        ++count[s.pieces[i]];
    }
    if (!std::equal(count, count + 16, t.material.count)) return false;
    // The first man must be a pawn because locate takes the leading pawns' colour from it.
    return !t.pawns || typeOf(s.pieces[0]) == Pawn;
}

}  // namespace

bool parseTable(const uint8_t* data, uint64_t size, TableKind kind, const Material& material, TableLayout& t,
                std::string& error) {
    // After a failure the layout keeps whatever was parsed up to then, so it must not be used.
    t = TableLayout{};
    t.kind = kind;
    t.material = material;
    const uint8_t* end = data + size;
    if (size < 5 || !std::equal(data, data + 4, kind == TableKind::Wdl ? WdlMagic : DtzMagic)) {
        error = "not a Syzygy " + std::string(kind == TableKind::Wdl ? "WDL" : "DTZ") + " file (wrong magic bytes)";
        return false;
    }
    const int32_t whitePawns = pawnCount(material, White);
    const int32_t blackPawns = pawnCount(material, Black);
    t.pawns = whitePawns + blackPawns > 0;
    t.otherPawns = whitePawns > 0 && blackPawns > 0;
    for (PieceType pt = Pawn; pt < King; ++pt) {
        // One unique man besides the two kings is enough for a leading triple. Tables with pawns
        // can set this too, but setGroups tests t.pawns first.
        if (material.count[makePiece(White, pt)] == 1 || material.count[makePiece(Black, pt)] == 1) t.uniqueTriple = true;
    }
    const bool split = (data[4] & HeaderSplit) != 0;
    const bool symmetric = signatureOf(material) == mirrored(signatureOf(material));
    // A WDL file must be split exactly when the two sides' men differ; for a DTZ file the split
    // bit is not checked.
    if (((data[4] & HeaderPawns) != 0) != t.pawns || (kind == TableKind::Wdl && split == symmetric)) {
        error = "header does not match the table's men";
        return false;
    }
    t.sides = kind == TableKind::Wdl && split ? 2 : 1;
    t.files = t.pawns ? 4 : 1;
    auto truncated = [&] {
        error = "file is truncated or damaged";
        return false;
    };

    const uint8_t* p = data + 5;
    const int32_t total = material.total;
    for (int32_t f = 0; f < t.files; ++f) {
        const int32_t orderBytes = t.otherPawns ? 2 : 1;
        if (end - p < orderBytes + total) return truncated();
        // Each byte serves two streams, the low nibble for side 0 and the high one for side 1:
        // 0x10 puts the leading group first for side 0 and second for side 1. The piece bytes
        // below are shared in the same way.
        const int32_t order[2][2] = {{p[0] & 0xF, t.otherPawns ? p[1] & 0xF : NoOrder},
                                     {p[0] >> 4, t.otherPawns ? p[1] >> 4 : NoOrder}};
        p += orderBytes;
        for (int32_t i = 0; i < total; ++i, ++p) {
            t.stream[0][f].pieces[i] = *p & 0xF;
            t.stream[1][f].pieces[i] = *p >> 4;
        }
        // With a single side, the high nibbles were read but mean nothing, so only the streams in
        // use are checked.
        for (int32_t side = 0; side < t.sides; ++side) {
            Stream& s = t.stream[side][f];
            if (!piecesMatch(t, s) || !setGroups(t, s, order[side], f)) {
                error = "header does not match the table's men";
                return false;
            }
        }
    }
    // The descriptions start at an even offset from the file's start: a header ending at 11 is
    // padded to 12.
    p += (p - data) & 1;
    for (int32_t f = 0; f < t.files; ++f) {
        for (int32_t side = 0; side < t.sides; ++side) {
            // The padding can step one byte past the end, hence the test before reading.
            if (p > end || (p = readStreamDescription(t.stream[side][f], p, end)) == nullptr) return truncated();
        }
    }
    if (kind == TableKind::Dtz) {
        // Per file, the four result lists (win, loss, cursed win, blessed
        // loss), each a length and its entries.
        t.map = p;
        for (int32_t f = 0; f < t.files; ++f) {
            Stream& s = t.stream[0][f];
            // A stream without the flag stores no lists and takes no room here.
            if (!(s.flags & FlagMapped)) continue;
            const bool wide = (s.flags & FlagWideMap) != 0;
            if (wide) p += (p - data) & 1;
            for (int32_t i = 0; i < 4; ++i) {
                if (end - p < (wide ? 2 : 1)) return truncated();
                const uint32_t length = wide ? loadLe16(p) : *p;
                const uint64_t unit = wide ? 2 : 1;
                // Starts count entries from t.map, in bytes or 16-bit words, and the 1 skips the
                // length itself. Byte lists of lengths 3 and 2 at the front of the map start at 1
                // and 5.
                s.mapStart[i] = static_cast<uint32_t>((p - t.map) / static_cast<int64_t>(unit)) + 1;
                s.mapLength[i] = length;
                if (static_cast<uint64_t>(end - p) < unit * (length + 1)) return truncated();
                p += unit * (length + 1);
            }
        }
        t.mapEnd = p;
        p += (p - data) & 1;
    }
    // The file holds one kind of section for all streams before the next kind, so the three loops
    // below cannot be merged.
    for (int32_t f = 0; f < t.files; ++f) {
        for (int32_t side = 0; side < t.sides; ++side) {
            Stream& s = t.stream[side][f];
            if (static_cast<uint64_t>(end - p) < sparseBytes(s)) return truncated();
            s.sparse = p;
            p += sparseBytes(s);
        }
    }
    for (int32_t f = 0; f < t.files; ++f) {
        for (int32_t side = 0; side < t.sides; ++side) {
            Stream& s = t.stream[side][f];
            if (static_cast<uint64_t>(end - p) < lengthBytes(s)) return truncated();
            s.blockLengths = p;
            p += lengthBytes(s);
        }
    }
    for (int32_t f = 0; f < t.files; ++f) {
        for (int32_t side = 0; side < t.sides; ++side) {
            Stream& s = t.stream[side][f];
            // Blocks start on 64-byte boundaries counted from the file's start: offset 130 moves
            // to 192, while 128 stays. The result is compared with size before a pointer is made
            // from it.
            const uint64_t aligned = (static_cast<uint64_t>(p - data) + 63) & ~uint64_t{63};
            if (aligned > size) return truncated();
            p = data + aligned;
            if (static_cast<uint64_t>(end - p) < blockBytes(s)) return truncated();
            s.blocks = p;
            p += blockBytes(s);
        }
    }
    // The published files end with a 16-byte checksum, on a 64-byte
    // boundary after the data: a download cut short misses it.
    const uint64_t dataEnd = (static_cast<uint64_t>(p - data) + 63) & ~uint64_t{63};
    // Data ending at 1000 is rounded up to 1024, so the file needs at least 1040 bytes.
    if (dataEnd + ChecksumBytes > size) return truncated();
    return true;
}

bool locate(const TableLayout& t, const Position& pos, Orientation o, const Stream*& stream, uint64_t& index) {
    const int32_t colourFlip = o.swapColours ? 8 : 0;
    // Swapping colours also mirrors the ranks, so a2 becomes a7 and the pawns still advance the
    // way the table expects.
    const Square squareFlip = o.swapColours ? 56 : 0;
    Placement p{};
    PieceCode code[MaxMen];
    Bitboard leading = 0;
    int32_t file = 0;
    if (t.pawns) {
        const PieceCode leadCode = t.stream[0][0].pieces[0];
        // The table's piece code is turned back into the position's colours to find these pawns on
        // the real board.
        leading = pieces(pos, colourOf(leadCode ^ colourFlip), Pawn);
        for (Bitboard b = leading; b != 0; b = clearLowest(b)) {
            if (p.count == MaxMen) return false;
            p.square[p.count] = lowestSquare(b) ^ squareFlip;
            code[p.count++] = leadCode;
        }
        p.leadingPawns = p.count;
        // The pawn highest in pawnOrder must come first, since its file selects the stream.
        std::iter_swap(p.square, std::max_element(p.square, p.square + p.count, [](Square a, Square b) {
                           return pawnOrder(a) < pawnOrder(b);
                       }));
        // Files e to h fold onto d to a: a pawn on the f file (5) uses stream file 2.
        file = std::min(fileOf(p.square[0]), 7 - fileOf(p.square[0]));
    }
    // With one side the remainder is 0, so both sides to move share that stream.
    const Stream& s = t.stream[o.sideToMove % t.sides][file];
    for (Bitboard b = occupancy(pos) & ~leading; b != 0; b = clearLowest(b)) {
        if (p.count == MaxMen) return false;
        const Square sq = lowestSquare(b);
        p.square[p.count] = sq ^ squareFlip;
        code[p.count++] = pos.board[sq] ^ colourFlip;
    }
    if (p.count != t.material.total) return false;
    // The stream's piece order.
    for (int32_t i = p.leadingPawns; i < p.count; ++i) {
        if (code[i] == s.pieces[i]) continue;
        int32_t j = i + 1;
        while (j < p.count && code[j] != s.pieces[i]) ++j;
        if (j == p.count) return false;
        // Code and square are swapped together so that each man keeps its square; the leading
        // pawns are already in place.
        std::swap(code[i], code[j]);
        std::swap(p.square[i], p.square[j]);
    }
    stream = &s;
    return encodePlacement(s, t.uniqueTriple, t.otherPawns, p, index);
}

}  // namespace quendrel::tb
