#pragma once
// The "info" lines: one as each iteration (or, with several lines, each
// root line) ends, with the principal variation read back from the
// transposition table: from the root, follow each stored move, making it,
// until a position has no slot or no move. A line without a move has no
// "pv" field at all. While an iteration runs long,
// progress lines keep a GUI's panel moving: the root move being searched,
// and the nodes, speed and table fill once a second.

#include <string>

#include "search/context.h"

namespace quendrel {

// The variation is at most this many moves longer than the iteration depth.
constexpr int32_t PvExtraMoves = 5;
// Room for a variation read from the table into an array: more than the
// deepest iteration plus PvExtraMoves. Longer requests are cut to this.
constexpr int32_t MaxVariationMoves = 136;
// A search this old (and quiet this long) starts writing progress lines.
constexpr int64_t ProgressIntervalMs = 1000;

// How an iteration line stands: an exact score, or the bound a root fail
// high or fail low gave; its number among several root lines (0: one line
// only, no "multipv" field); its first move (NoMove: the table's root move);
// or its whole variation, read earlier (pvLength moves at pv), for a line
// whose table entries later searches may have replaced.
struct LineTag {
    uint8_t bound = 3;  // Exact
    int32_t multiPv = 0;
    Move firstMove = NoMove;
    const Move* pv = nullptr;
    int32_t pvLength = 0;
};

// "cp N" or "mate N" for a root score.
std::string formatScore(int32_t v);

// The whole "info depth ..." line (without newline) for an iteration. An
// elapsed time of 0 counts as 1 ms.
std::string infoLine(Worker& ctx, int64_t elapsedMs, int32_t v, int32_t depth, const LineTag& tag = {});
// Writes the line unless the search is silent or this is a helper thread.
void printInfo(Worker& ctx, int64_t startTimeMs, int32_t v, int32_t depth, const LineTag& tag = {});

// At a checkpoint: "info nodes N nps N hashfull N time N" when nothing has
// been written for a while.
void reportProgress(Worker& ctx);
// At the root, before move number `number` (from 1) is searched, once the
// search is old enough: "info depth D currmove M currmovenumber K".
void reportCurrentMove(Worker& ctx, Move m, int32_t number);

// Up to count moves of the table's line from the current position, each
// preceded by one space. The position is left as it was found.
std::string principalVariation(const TranspositionTable& table, Position& pos, int32_t count);
// The same line after a given first move of the position.
std::string variationAfter(const TranspositionTable& table, Position& pos, Move first, int32_t count);
// That line as moves: up to min(count, MaxVariationMoves) of them, first
// included, written to out. Returns how many; 0 when first is not a legal
// move of the position.
int32_t readVariation(const TranspositionTable& table, Position& pos, Move first, int32_t count, Move* out);

}  // namespace quendrel
