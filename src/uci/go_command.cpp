#include "uci/go_command.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/output.h"
#include "core/random.h"
#include "movegen/movetext.h"
#include "search/strength.h"
#include "uci/tokens.h"

namespace quendrel {

namespace {

// How the value after a word of "go" is read.
enum class GoValue : uint8_t {
    Flag,    // none: the word alone sets its field
    Number,  // any whole number, raised to the row's atLeast
    // Milliseconds, any whole number (a GUI whose clock ran over sends a
    // negative one): the move overhead comes off, never below zero.
    Time,
    Count,   // a positive number; anything else is refused with a warning
    Moves,   // the move texts up to the next word of the table
};

// The field of the request a word writes.
using GoField = std::variant<std::monostate, bool SearchLimits::*, int32_t SearchLimits::*,
                             std::optional<int32_t> SearchLimits::*, uint64_t SearchLimits::*>;

struct GoWord {
    std::string_view word;
    GoValue value;
    GoField field = {};
    std::string_view refused = {};  // a count's: what the search does instead when the value is refused
    // A word of one side's time (wtime, binc, ...): only the mover's is
    // written; the opponent's clock still says that the game is timed.
    std::optional<Colour> side = std::nullopt;
    int32_t atLeast = INT32_MIN;  // a number's
};

// The words of "go", each with the field of the request it writes and how
// its value is read: a new limit is a field of SearchLimits and a row here.
constexpr GoWord GoWords[] = {
    {"wtime", GoValue::Time, &SearchLimits::clockMs, {}, White},
    {"btime", GoValue::Time, &SearchLimits::clockMs, {}, Black},
    {"winc", GoValue::Number, &SearchLimits::incrementMs, {}, White},
    {"binc", GoValue::Number, &SearchLimits::incrementMs, {}, Black},
    {"movestogo", GoValue::Count, &SearchLimits::movesToGo, "the clock is read as sudden death"},
    // A negative depth asks for no iteration at all, as depth 0 does.
    {"depth", GoValue::Number, &SearchLimits::maxDepth, {}, {}, 0},
    {"nodes", GoValue::Count, &SearchLimits::nodes, "no node limit"},
    {"mate", GoValue::Count, &SearchLimits::mate, "no mate limit"},
    {"movetime", GoValue::Time, &SearchLimits::moveTimeMs},
    {"infinite", GoValue::Flag, &SearchLimits::infinite},
    {"ponder", GoValue::Flag, &SearchLimits::ponder},
    {"searchmoves", GoValue::Moves},
};

const GoWord* goWord(const std::string& text) {
    for (const GoWord& w : GoWords) {
        if (w.word == text) return &w;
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

// Writes the value read (its text, for a count beyond 32 bits) into the
// row's field; a flag's field is set.
void store(SearchLimits& limits, const GoWord& w, int32_t value, std::string_view text) {
    std::visit(
        [&](auto member) {
            using Field = decltype(member);
            if constexpr (std::is_same_v<Field, bool SearchLimits::*>) {
                limits.*member = true;
            } else if constexpr (std::is_same_v<Field, uint64_t SearchLimits::*>) {
                limits.*member = wideCount(text, value);
            } else if constexpr (!std::is_same_v<Field, std::monostate>) {
                limits.*member = value;
            }
        },
        w.field);
}

// A given time as the time the search may plan with once the user's move
// overhead is set aside: never below zero, however far the clock ran over.
int32_t lessOverhead(int32_t ms, int32_t overheadMs) {
    return static_cast<int32_t>(std::max<int64_t>(int64_t{ms} - overheadMs, 0));
}

// Reads the count at tokens[i] and returns the index of the next word. A
// value that is not a number is left to be read as a word of its own; a
// number that is zero or negative is consumed but not used.
size_t readCount(GoParameters& p, const GoWord& w, const std::vector<std::string>& tokens, size_t i) {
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
        std::string warning(w.word);
        warning += " needs a positive number";
        if (hasValue) warning += ", not " + tokens[i + 1];
        warning += "; ";
        warning += w.refused;
        p.warnings.push_back(std::move(warning));
        return isNumber ? i + 2 : i + 1;
    }
    store(p.limits, w, value, tokens[i + 1]);
    return i + 2;
}

// What the line has told of the clocks besides the limits.
struct ClockSeen {
    Colour mover;
    int32_t overheadMs;
    bool opponentsClock = false;  // the opponent's clock was given
};

// Reads the number or time at tokens[i] and returns the index of the next
// word. A value that is not a number drops the word, and the value's token
// is then read as a word of its own.
size_t readNumber(GoParameters& p, const GoWord& w, const std::vector<std::string>& tokens, size_t i,
                  ClockSeen& clocks) {
    if (i + 1 >= tokens.size()) return i + 1;
    const auto value = parseInt(tokens[i + 1]);
    if (!value) return i + 1;
    if (w.side && *w.side != clocks.mover) {
        if (w.value == GoValue::Time) clocks.opponentsClock = true;
    } else if (w.value == GoValue::Time) {
        store(p.limits, w, lessOverhead(*value, clocks.overheadMs), tokens[i + 1]);
    } else {
        store(p.limits, w, std::max(*value, w.atLeast), tokens[i + 1]);
    }
    return i + 2;
}

// "go searchmoves": the named moves that are legal here, each once. A text
// that names no legal move is skipped with a word to the user; when none
// is left, every move is searched.
void setRootMoves(SearchLimits& limits, Position& pos, const std::vector<std::string>& texts) {
    limits.searchMoveCount = 0;
    for (const std::string& text : texts) {
        const Move m = textToMove(pos, text);
        if (m == NoMove) {
            sendInfo("searchmoves: " + text + " is not a legal move here; skipped");
            continue;
        }
        Move* end = limits.searchMoves + limits.searchMoveCount;
        if (std::find(limits.searchMoves, end, m) == end) limits.searchMoves[limits.searchMoveCount++] = m;
    }
    if (!texts.empty() && limits.searchMoveCount == 0) sendInfo("searchmoves names no legal move; searching every move");
}

}  // namespace

GoParameters parseGoParameters(const std::vector<std::string>& tokens, Colour sideToMove,
                               int32_t moveOverheadMs) {
    GoParameters p;
    ClockSeen clocks{sideToMove, std::max(moveOverheadMs, 0)};
    // Unknown words are stepped over one at a time.
    size_t i = 1;
    while (i < tokens.size()) {
        const GoWord* w = goWord(tokens[i]);
        if (w == nullptr) {
            ++i;
            continue;
        }
        switch (w->value) {
            case GoValue::Flag:
                store(p.limits, *w, 1, {});
                ++i;
                break;
            case GoValue::Moves:
                // The moves run up to the next word of the table, so that a
                // bad move text cannot swallow the rest of the line.
                for (++i; i < tokens.size() && goWord(tokens[i]) == nullptr; ++i) {
                    p.searchMoves.push_back(tokens[i]);
                }
                break;
            case GoValue::Count:
                i = readCount(p, *w, tokens, i);
                break;
            case GoValue::Number:
            case GoValue::Time:
                i = readNumber(p, *w, tokens, i, clocks);
                break;
        }
    }
    // A clock for the opponent alone tells that the game is timed and says
    // nothing of the mover's time: read it as spent rather than as endless.
    // A fixed move time still governs on its own.
    if (clocks.opponentsClock && !p.limits.clockMs && !p.limits.moveTimeMs) p.limits.clockMs = 0;
    return p;
}

SearchLimits searchRequest(const GoParameters& params, Position& pos, const EngineOptions& options,
                           RandomState& choices, const GoContext& context) {
    SearchLimits request = params.limits;
    setRootMoves(request, pos, params.searchMoves);
    request.ponder = request.ponder && context.live;
    request.startUs = context.readUs;
    SearchSettings& settings = request.settings;
    settings = options.search;  // the options the search reads, as they are set
    settings.silent = context.silent;
    if (options.limitStrength) settings.level = strengthLevel(options.elo);
    if (settings.level.limited) settings.choiceSeed = nextRandom(choices);
    return request;
}

bool endsByItself(const SearchLimits& limits) {
    if (limits.infinite) return false;
    return limits.maxDepth < DefaultMaxDepth || limits.nodes != NoNodeLimit || limits.mate || limits.moveTimeMs ||
           limits.clockMs || limits.settings.level.limited;
}

}  // namespace quendrel
