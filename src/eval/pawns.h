#pragma once
// Everything derived from the pawns alone, cached by pawn key: structure
// scores of both halves, a king-shelter value per colour and king zone, and
// the files holding passed pawns. A miss always recomputes into the slot.

#include "board/position.h"

namespace quendrel {

struct PawnEntry {
    int32_t keyHigh;  // upper 32 bits of the pawn key held
    int16_t opening;  // white's view
    int16_t endgame;
    int16_t shelter[2][3];   // [colour][zone: queen side, centre, king side], own view, <= 0
    uint8_t passedFiles[2];  // bit f: the colour has a passed pawn on file f
};

constexpr int32_t PawnTableSlots = 32768;
extern PawnEntry pawnTable[PawnTableSlots];

// The caller reads the entry before the next probe.
const PawnEntry& probePawns(const Position& pos);

// The entry computed from scratch, bypassing the cache.
PawnEntry computePawnEntry(const Position& pos);

void clearPawnTable();

}  // namespace quendrel
