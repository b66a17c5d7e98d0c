/*
 * Learns from cutoffs and picks the next move by key. A quiet cutoff raises the history that
 * keyQuiets and keyEvasions read for later lists. pickNext settles one position per call, with i
 * rising from 0, so a cutoff spares ordering the rest.
 */
#include "search/ordering.h"

#include <cstring>
#include <limits>

namespace quendrel {

namespace {

void ageHistory(HistoryTable& history) {
    for (auto& row : history.score) {
        for (auto& entry : row) entry = static_cast<uint16_t>(entry >> HistoryAgingShift);
    }
}

}  // namespace

void pickNext(ScoredMove* list, int32_t n, int32_t i) {
    for (int32_t j = i + 1; j < n; ++j) {
        if (list[j].score > list[i].score) {
            const ScoredMove t = list[i];
            list[i] = list[j];
            list[j] = t;
        }
    }
}

void recordCutoff(Worker& ctx, const Position& pos, Move m, int32_t d) {
    const Square to = moveTo(m);
    // Captures are ordered by their victims; only quiet moves learn here. A
    // Chess960 castling names the own rook's square and is quiet all the same.
    if (pos.board[to] != NoPiece && moveKind(m) != Castling) return;
    const int32_t row = killerRow(d);
    const PieceCode mover = pos.board[moveFrom(m)];
    uint16_t& entry = ctx.history.score[mover][to];
    // The bonus is the square of the depth: 6 plies add 36, while a depth of 0 or less adds
    // nothing.
    entry = static_cast<uint16_t>(entry + row * row);
    // Every entry shrinks together, so moves keep roughly their order: 25001 becomes 6250.
    if (entry > HistoryLimit) ageHistory(ctx.history);
    Move* killers = ctx.killers[row];
    // A move already in the first slot stays there, since shifting it down would fill both slots
    // with it.
    if (killers[0] != m) {
        killers[1] = killers[0];
        killers[0] = m;
    }
}

void clearOrderingTables(Worker& ctx) {
    std::memset(&ctx.history, 0, sizeof(ctx.history));
    std::memset(ctx.killers, 0, sizeof(ctx.killers));
}

int16_t clampToKey(int32_t v) {
    constexpr int32_t lo = std::numeric_limits<int16_t>::min();
    constexpr int32_t hi = std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(v < lo ? lo : (v > hi ? hi : v));
}

int16_t scoreToKey(int32_t v) {
    // Division truncates toward zero, so ordinary scores from -9 to 9 all share key 0.
    return clampToKey(isMateScore(v) ? v / MateKeyDivisor : v / ScoreKeyDivisor);
}

}  // namespace quendrel
