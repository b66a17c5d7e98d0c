#include "uci/go_command.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "core/output.h"
#include "core/random.h"
#include "movegen/movetext.h"
#include "search/strength.h"
#include "uci/tokens.h"

namespace quendrel {

namespace {

// The words that start a parameter of "go"; the move list after
// "searchmoves" ends at the first of them.
constexpr std::string_view GoKeywords[] = {"wtime", "btime", "winc",     "binc",   "movestogo",  "depth",
                                           "nodes", "mate",  "movetime", "infinite", "ponder", "searchmoves"};

bool isGoKeyword(const std::string& word) {
    return std::find(std::begin(GoKeywords), std::end(GoKeywords), word) != std::end(GoKeywords);
}

// The field of a time parameter, or null for any other word.
TimeParameter* timeField(GoParameters& p, const std::string& word) {
    if (word == "wtime") return &p.wtime;
    if (word == "btime") return &p.btime;
    if (word == "movetime") return &p.movetime;
    return nullptr;
}

// The field of another parameter that takes any number, or null.
int32_t* numericField(GoParameters& p, const std::string& word) {
    if (word == "winc") return &p.winc;
    if (word == "binc") return &p.binc;
    if (word == "depth") return &p.depth;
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

// A given time as the time the search may plan with once the user's move
// overhead is set aside: never below zero, however far the clock ran over.
int32_t lessOverhead(int32_t ms, int32_t overheadMs) {
    return static_cast<int32_t>(std::max<int64_t>(int64_t{ms} - overheadMs, 0));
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
        TimeParameter* time = timeField(p, word);
        int32_t* field = time != nullptr ? &time->ms : numericField(p, word);
        if (field != nullptr && i + 1 < tokens.size()) {
            if (const auto value = parseInt(tokens[i + 1])) {
                *field = *value;
                if (time != nullptr) time->given = true;
                // -1 stands for "not given": a negative depth asks for no
                // iteration at all, as depth 0 does.
                if (field == &p.depth) p.depth = std::max(*value, 0);
                i += 2;
                continue;
            }
        }
        ++i;
    }
    return p;
}

SearchLimits searchLimits(const GoParameters& params, Colour sideToMove, int32_t moveOverheadMs) {
    const bool white = sideToMove == White;
    const int32_t overhead = std::max(moveOverheadMs, 0);
    SearchLimits limits;
    const TimeParameter& own = white ? params.wtime : params.btime;
    const TimeParameter& other = white ? params.btime : params.wtime;
    // A clock for the opponent alone tells that the game is timed and says
    // nothing of the mover's time: read it as spent rather than as endless.
    // A fixed move time still governs on its own.
    if (own.given) {
        limits.clockMs = lessOverhead(own.ms, overhead);
    } else if (other.given && !params.movetime.given) {
        limits.clockMs = 0;
    }
    limits.incrementMs = white ? params.winc : params.binc;
    if (params.movetime.given) limits.moveTimeMs = lessOverhead(params.movetime.ms, overhead);
    if (params.movestogo > 0) limits.movesToGo = params.movestogo;
    limits.infinite = params.infinite;
    limits.ponder = params.ponder;
    limits.maxDepth = params.depth >= 0 ? params.depth : DefaultMaxDepth;
    limits.nodes = params.nodes > 0 ? params.nodes : NoNodeLimit;
    if (params.mate > 0) limits.mate = params.mate;
    return limits;
}

SearchLimits searchRequest(const GoParameters& params, Position& pos, const EngineOptions& options,
                           RandomState& choices, const GoContext& context) {
    SearchLimits request = searchLimits(params, pos.sideToMove, options.moveOverheadMs);
    setRootMoves(request, pos, params.searchMoves);
    request.ponder = params.ponder && context.live;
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
