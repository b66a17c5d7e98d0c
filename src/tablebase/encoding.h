#pragma once
// How the tables number positions. Symmetry first: without pawns the board
// has eight symmetries, and the leading men are moved into the a1-d1-d4
// triangle (with the first of them off the long diagonal below it); with
// pawns only the left-right mirror remains, and the leading pawn is moved
// to files a-d (each of those files has a stream of its own). Then the men
// are placed group by group, each group's squares counted among the squares
// the groups before it left free, which makes a mixed-radix index.

#include <cstdint>

#include "core/types.h"
#include "tablebase/decoder.h"

namespace quendrel::tb {

// Leading-group sizes without pawns: three unique men (kings included),
// or the two kings alone when no other man is unique.
constexpr uint64_t UniqueTripleCount = 31332;
constexpr uint64_t KingPairCount = 462;

// n choose k for k up to MaxMen and n below 64.
uint64_t binomial(int32_t k, int32_t n);

// The number of ways to place `count` leading pawns with the leading one on
// the given file (0-3).
uint64_t leadingPawnPlacements(int32_t count, int32_t file);

// The pawns' square order: higher for squares nearer the a- and h-files and,
// on a file, nearer the second rank. The leading pawn is the highest.
int32_t pawnOrder(Square s);

// Men on squares, in the stream's encoding order: the leading pawns first
// (the leading one at index 0) where there are pawns, then the rest
// matching the stream's piece order. Squares are in the table's colours.
struct Placement {
    Square square[MaxMen];
    int32_t count;
    int32_t leadingPawns;  // 0 without pawns
};

// The placement's index in the stream, or false when the placement cannot
// be encoded (such as kings next to each other). The squares are modified.
bool encodePlacement(const Stream& s, bool uniqueTriple, bool otherPawns, Placement& p, uint64_t& index);

}  // namespace quendrel::tb
