#include "board/castling.h"

#include "board/geometry.h"
#include "board/zobrist.h"

namespace quendrel {

namespace {

constexpr int32_t KingSideKingFile = 6;   // g
constexpr int32_t KingSideRookFile = 5;   // f
constexpr int32_t QueenSideKingFile = 2;  // c
constexpr int32_t QueenSideRookFile = 3;  // d
constexpr int32_t KingSideCornerFile = 7;
constexpr int32_t QueenSideCornerFile = 0;
constexpr uint8_t AllRights = 15;

constexpr bool isQueenSide(int32_t index) { return (index & 1) != 0; }
constexpr Colour colourOfRight(int32_t index) { return index >> 1; }

// A rook off its corner adds the key of its square, so that positions whose
// rights belong to different rooks never share a key, while every position
// with its rooks in the corners keeps the plain key of its rights.
uint64_t rookKey(int32_t index, Square rook) {
    const int32_t corner = isQueenSide(index) ? QueenSideCornerFile : KingSideCornerFile;
    return rook == NoSquare || fileOf(rook) == corner ? 0 : zobristCastlingRook[rook];
}

}  // namespace

CastlingRules makeCastlingRules(const Square (&rookFrom)[CastlingRightCount], const Square (&kingFrom)[2],
                                bool chess960) {
    CastlingRules rules{};
    for (uint8_t& kept : rules.rightsKept) kept = AllRights;
    uint64_t keyOfRight[CastlingRightCount] = {};
    for (int32_t i = 0; i < CastlingRightCount; ++i) {
        const Colour c = colourOfRight(i);
        const int32_t rank = c == White ? 0 : 7;
        const Square king = kingFrom[c];
        const Square rook = rookFrom[i];
        const Square kingTo = makeSquare(isQueenSide(i) ? QueenSideKingFile : KingSideKingFile, rank);
        const Square rookTo = makeSquare(isQueenSide(i) ? QueenSideRookFile : KingSideRookFile, rank);
        rules.kingFrom[i] = king;
        rules.rookFrom[i] = rook;
        rules.kingTo[i] = kingTo;
        rules.rookTo[i] = rookTo;
        rules.moveTo[i] = chess960 ? rook : kingTo;
        // A right without a rook can never be exercised, whatever the
        // rights say: no position has every square empty.
        rules.mustBeEmpty[i] = ~Bitboard{0};
        if (rook == NoSquare) continue;
        const Bitboard pieces = squareMasks[king].bit | squareMasks[rook].bit;
        rules.kingPath[i] = rectangleMask(king, kingTo);
        rules.mustBeEmpty[i] = (rules.kingPath[i] | rectangleMask(rook, rookTo)) & ~pieces;
        const auto lost = static_cast<uint8_t>(1u << i);
        rules.rightsKept[rook] &= static_cast<uint8_t>(~lost);
        // The king leaving home loses both rights of its colour.
        rules.rightsKept[king] &= static_cast<uint8_t>(~(3u << (2 * c)));
        keyOfRight[i] = rookKey(i, rook);
    }
    for (int32_t rights = 0; rights < 16; ++rights) {
        uint64_t key = zobristCastle[rights];
        for (int32_t i = 0; i < CastlingRightCount; ++i) {
            if (rights & (1 << i)) key ^= keyOfRight[i];
        }
        rules.rightsKey[rights] = key;
    }
    return rules;
}

}  // namespace quendrel
