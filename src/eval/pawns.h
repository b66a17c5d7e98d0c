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
// One cache per search thread: a probe writes its slot, so a shared cache
// would need locking, and each thread meets its own structures anyway.
struct PawnTable {
    PawnEntry slots[PawnTableSlots];
};

// The caller reads the entry before the next probe of the same table.
const PawnEntry& probePawns(PawnTable& table, const Position& pos);
// Starts loading the slot of a pawn key into the cache.
inline void prefetchPawns(const PawnTable& table, uint64_t pawnKey) {
    __builtin_prefetch(&table.slots[pawnKey & (PawnTableSlots - 1)]);
}

// The entry computed from scratch, bypassing the cache.
PawnEntry computePawnEntry(const Position& pos);

// Back to the never-written state of program start.
void clearPawnTable(PawnTable& table);

// The per-square masks of the pawn terms.
extern Bitboard passedSpan[2][64];     // own and adjacent files, strictly ahead
extern Bitboard frontFile[2][64];      // own file, strictly ahead
extern Bitboard adjacentFiles[64];     // the neighbouring files, all ranks
extern Bitboard fileExceptSquare[64];  // own file without the square

// Fills the masks above; needs the geometry tables.
void initEvalTables();

}  // namespace quendrel
