#include "uci/limits.h"

#include <algorithm>

#include "uci/tokens.h"

namespace quendrel {

namespace {

// Below this much time left the engine plays much faster.
constexpr int32_t ShortClockMs = 15000;
constexpr int32_t ShortClockDivisor = 60;
constexpr int32_t LongClockDivisor = 21;
// Time lost per move outside the search: the pipes, the GUI, the system.
constexpr int32_t MoveOverheadMs = 80;
constexpr int32_t ShortClockFloorMs = 10;
constexpr int32_t LongClockFloorMs = 50;
// On a nearly empty clock the floor itself would spend the clock within a
// few dozen moves: it never exceeds this share of what is left.
constexpr int32_t FloorClockDivisor = 40;

constexpr int32_t Absent = -1;

// The field of a parameter that takes a number, or null for any other word.
int32_t* numericField(GoParameters& p, const std::string& word) {
    if (word == "wtime") return &p.wtime;
    if (word == "btime") return &p.btime;
    if (word == "winc") return &p.winc;
    if (word == "binc") return &p.binc;
    if (word == "depth") return &p.depth;
    if (word == "movetime") return &p.movetime;
    return nullptr;
}

// A clock or move time below zero (other than the absent marker) means the
// time is already gone: plan none rather than read it as "no limit".
int32_t normaliseTime(int32_t ms) { return ms == Absent ? Absent : std::max(ms, 0); }

}  // namespace

GoParameters parseGoParameters(const std::vector<std::string>& tokens) {
    GoParameters p;
    // Words that are not parameters ("movestogo", "nodes", "mate",
    // "searchmoves" and its moves) are stepped over one at a time. A value
    // that is not a number drops its parameter; the value's token is then
    // read as a word of its own.
    size_t i = 1;
    while (i < tokens.size()) {
        const std::string& word = tokens[i];
        if (word == "infinite") p.infinite = true;
        if (word == "ponder") p.ponder = true;
        int32_t* field = numericField(p, word);
        if (field != nullptr && i + 1 < tokens.size()) {
            if (const auto value = parseInt(tokens[i + 1])) {
                *field = *value;
                i += 2;
                continue;
            }
        }
        ++i;
    }
    return p;
}

int32_t clockBudgetMs(int32_t clockMs, int32_t incrementMs) {
    // 64-bit so that absurd increments cannot overflow; the cap brings the
    // result back under the clock.
    const bool shortClock = clockMs < ShortClockMs;
    const int64_t share = clockMs / (shortClock ? ShortClockDivisor : LongClockDivisor);
    const int64_t floor = std::min(shortClock ? ShortClockFloorMs : LongClockFloorMs, clockMs / FloorClockDivisor);
    const int64_t budget = std::max(share + incrementMs - MoveOverheadMs, floor);
    return static_cast<int32_t>(std::min<int64_t>(budget, INT32_MAX));
}

void setSearchLimits(EngineContext& ctx, const GoParameters& params) {
    const bool white = ctx.position.sideToMove == White;
    const int32_t clock = normaliseTime(white ? params.wtime : params.btime);
    const int32_t increment = white ? params.winc : params.binc;
    const int32_t movetime = normaliseTime(params.movetime);

    ctx.clockMs = Absent;
    if (params.infinite) {
        ctx.timeBudgetMs = Absent;
    } else if (movetime != Absent) {
        // A fixed time per move is not stretched after a fail low, but it
        // must still fit in the clock when one is given.
        ctx.timeBudgetMs = capToClock(movetime, clock);
    } else if (clock == Absent) {
        ctx.timeBudgetMs = Absent;
    } else {
        ctx.clockMs = clock;
        ctx.timeBudgetMs = capToClock(clockBudgetMs(clock, increment), clock);
    }
    ctx.maxDepth = params.depth != Absent ? params.depth : DefaultMaxDepth;
}

void setSearchLimits(EngineContext& ctx, const std::vector<std::string>& tokens) {
    setSearchLimits(ctx, parseGoParameters(tokens));
}

}  // namespace quendrel
