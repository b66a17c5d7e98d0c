#pragma once
// Helpers shared by the board tests and by tests of modules that make moves:
// loading a FEN that must be valid, and comparing two positions field by
// field where make/unmake must restore them exactly.

#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "core/bits.h"

namespace quendrel::testing_support {

inline Position loadFen(const std::string& fen, bool chess960 = false) {
    Position pos{};
    const FenResult result = parseFen(pos, fen, chess960);
    EXPECT_TRUE(result.ok) << fen << ": " << result.error;
    return pos;
}

// Order inside piece lists, entries beyond the counts, listIndex of empty
// squares and keys of free repetition slots are not compared: make/unmake
// is free to change them.
inline std::string positionDifference(const Position& a, const Position& b) {
    for (int32_t c = 0; c < 2; ++c) {
        if (a.byColour[c] != b.byColour[c]) return "byColour";
    }
    for (int32_t t = 0; t < 8; ++t) {
        if (a.byType[t] != b.byType[t]) return "byType " + std::to_string(t);
    }
    for (int32_t s = 0; s < 64; ++s) {
        if (a.board[s] != b.board[s]) return "board " + std::to_string(s);
    }
    for (int32_t c = 0; c < 16; ++c) {
        if (a.pieceCount[c] != b.pieceCount[c]) return "pieceCount " + std::to_string(c);
        Bitboard listA = 0, listB = 0;
        for (int32_t i = 0; i < a.pieceCount[c]; ++i) listA |= Bitboard{1} << a.pieceList[c][i];
        for (int32_t i = 0; i < b.pieceCount[c]; ++i) listB |= Bitboard{1} << b.pieceList[c][i];
        if (listA != listB) return "pieceList " + std::to_string(c);
    }
    if (a.sideToMove != b.sideToMove) return "sideToMove";
    if (a.epSquare != b.epSquare) return "epSquare";
    if (a.kingSquare[0] != b.kingSquare[0] || a.kingSquare[1] != b.kingSquare[1]) return "kingSquare";
    if (a.castleRights != b.castleRights) return "castleRights";
    if (a.halfmoveClock != b.halfmoveClock) return "halfmoveClock";
    if (a.hashKey != b.hashKey) return "hashKey";
    if (a.pawnKey != b.pawnKey) return "pawnKey";
    if (a.openingScore != b.openingScore) return "openingScore";
    if (a.endgameScore != b.endgameScore) return "endgameScore";
    for (int32_t i = 0; i < RepetitionSlots; ++i) {
        if (a.repetitions.repCount[i] != b.repetitions.repCount[i]) return "repCount " + std::to_string(i);
        if (a.repetitions.repCount[i] != 0 && a.repetitions.repKey[i] != b.repetitions.repKey[i]) {
            return "repKey " + std::to_string(i);
        }
    }
    return "";
}

}  // namespace quendrel::testing_support
