#pragma once
// Everything derived from the pawns alone, cached by pawn key: structure
// scores of both halves, a king-shelter value per colour and king zone, and
// the files holding passed pawns.
//
// The cache is a direct-mapped table: the slot of a key is its lowest 15 bits,
// and the slot answers the key when it holds the key's upper 32 bits. A miss
// always recomputes into the slot, replacing whatever it held. A slot that was
// never written answers no key at all (its filled marker is 0), so a structure
// whose key has zero upper bits, above all the empty structure of a pawnless
// position (key 0), is computed like any other and its answer never depends
// on what was probed before.

#include "board/position.h"

namespace quendrel {

struct PawnEntry {
    int32_t keyHigh;  // upper 32 bits of the pawn key held
    int16_t opening;  // white's view
    int16_t endgame;
    int16_t shelter[2][3];   // [colour][zone: queen side, centre, king side], own view, <= 0
    uint8_t passedFiles[2];  // bit f: the colour has a passed pawn on file f
    uint8_t filled;          // 1 once the slot holds a computed entry
};

constexpr int32_t PawnTableSlots = 32768;
extern PawnEntry pawnTable[PawnTableSlots];

// The caller reads the entry before the next probe.
const PawnEntry& probePawns(const Position& pos);
// Starts loading the slot of a pawn key into the cache.
inline void prefetchPawns(uint64_t pawnKey) { __builtin_prefetch(&pawnTable[pawnKey & (PawnTableSlots - 1)]); }

// The entry computed from scratch, bypassing the cache.
PawnEntry computePawnEntry(const Position& pos);

// Back to the never-written state of program start.
void clearPawnTable();

}  // namespace quendrel
