#include "uci/limits.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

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

// The words that start a parameter of "go"; the move list after
// "searchmoves" ends at the first of them.
constexpr std::string_view GoKeywords[] = {"wtime", "btime", "winc",     "binc",   "movestogo",  "depth",
                                           "nodes", "mate",  "movetime", "infinite", "ponder", "searchmoves"};

bool isGoKeyword(const std::string& word) {
    return std::find(std::begin(GoKeywords), std::end(GoKeywords), word) != std::end(GoKeywords);
}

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

// Parameters whose value only makes sense as a positive count, and what the
// search does instead when the value is refused.
struct CountParameter {
    std::string_view name;
    std::string_view fallback;
};

constexpr CountParameter CountParameters[] = {
    {"movestogo", "the clock is read as sudden death"},
    {"mate", "no mate limit"},
    {"nodes", "no node limit"},
};

const CountParameter* countParameter(const std::string& word) {
    for (const CountParameter& c : CountParameters) {
        if (c.name == word) return &c;
    }
    return nullptr;
}

// parseInt saturates at the 32-bit range, and a node count may lie beyond
// it: a saturated value is read again in 64 bits.
uint64_t wideCount(std::string_view text, int32_t narrow) {
    if (narrow < INT32_MAX) return static_cast<uint64_t>(narrow);
    const size_t first = text.find_first_of("0123456789");
    uint64_t value = 0;
    const auto result = std::from_chars(text.data() + first, text.data() + text.size(), value);
    return result.ec == std::errc::result_out_of_range ? UINT64_MAX : value;
}

// Reads the count parameter at tokens[i] and returns the index of the next
// word. A value that is not a number is left to be read as a word of its
// own; a number that is zero or negative is consumed but not used.
size_t readCount(GoParameters& p, const CountParameter& param, const std::vector<std::string>& tokens, size_t i) {
    const bool hasValue = i + 1 < tokens.size();
    // A plain flag and value rather than an optional: GCC's link-time
    // optimiser reports the optional's payload as maybe uninitialised.
    bool isNumber = false;
    int32_t value = 0;
    if (hasValue) {
        if (const auto parsed = parseInt(tokens[i + 1])) {
            isNumber = true;
            value = *parsed;
        }
    }
    if (!isNumber || value <= 0) {
        std::string warning(param.name);
        warning += " needs a positive number";
        if (hasValue) warning += ", not " + tokens[i + 1];
        warning += "; ";
        warning += param.fallback;
        p.warnings.push_back(std::move(warning));
        return isNumber ? i + 2 : i + 1;
    }
    if (param.name == "movestogo") p.movestogo = value;
    if (param.name == "mate") p.mate = value;
    if (param.name == "nodes") p.nodes = wideCount(tokens[i + 1], value);
    return i + 2;
}

// A clock or move time below zero (other than the absent marker) means the
// time is already gone: plan none rather than read it as "no limit".
int32_t normaliseTime(int32_t ms) { return ms == Absent ? Absent : std::max(ms, 0); }

// The time the search may plan with once the user's move overhead is set
// aside; never below zero.
int32_t lessOverhead(int32_t ms, int32_t overheadMs) {
    return ms == Absent ? Absent : static_cast<int32_t>(std::max<int64_t>(int64_t{ms} - overheadMs, 0));
}

int32_t saturate(int64_t ms) { return static_cast<int32_t>(std::clamp<int64_t>(ms, 0, INT32_MAX)); }

}  // namespace

GoParameters parseGoParameters(const std::vector<std::string>& tokens) {
    GoParameters p;
    // Unknown words are stepped over one at a time. A value that is not a
    // number drops its parameter; the value's token is then read as a word
    // of its own.
    size_t i = 1;
    while (i < tokens.size()) {
        const std::string& word = tokens[i];
        if (word == "infinite") p.infinite = true;
        if (word == "ponder") p.ponder = true;
        if (word == "searchmoves") {
            // The moves run up to the next parameter name, so that a bad
            // move text cannot swallow the rest of the line.
            for (++i; i < tokens.size() && !isGoKeyword(tokens[i]); ++i) p.searchMoves.push_back(tokens[i]);
            continue;
        }
        if (const CountParameter* param = countParameter(word)) {
            i = readCount(p, *param, tokens, i);
            continue;
        }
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

int32_t movesToGoBudgetMs(int32_t clockMs, int32_t incrementMs, int32_t movesToGo) {
    // The safety margin is set aside first, so that even the last move
    // before the refill leaves it on the clock; each move then gets an
    // equal share of the rest. The clock is read afresh at every move, so
    // time lost in the pipes is absorbed by the next shares.
    const int64_t usable = clockMs - clockSafetyMarginMs(clockMs);
    return saturate(usable / std::max(movesToGo, 1) + incrementMs);
}

void setSearchLimits(EngineContext& ctx, const GoParameters& params) {
    const bool white = ctx.position.sideToMove == White;
    const int32_t overhead = std::max(ctx.moveOverheadMs, 0);
    const int32_t clock = lessOverhead(normaliseTime(white ? params.wtime : params.btime), overhead);
    const int32_t increment = white ? params.winc : params.binc;
    const int32_t movetime = lessOverhead(normaliseTime(params.movetime), overhead);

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
        const int32_t budget = params.movestogo > 0 ? movesToGoBudgetMs(clock, increment, params.movestogo)
                                                    : clockBudgetMs(clock, increment);
        ctx.timeBudgetMs = capToClock(budget, clock);
    }
    ctx.maxDepth = params.depth != Absent ? params.depth : DefaultMaxDepth;
}

void setSearchLimits(EngineContext& ctx, const std::vector<std::string>& tokens) {
    setSearchLimits(ctx, parseGoParameters(tokens));
}

}  // namespace quendrel
