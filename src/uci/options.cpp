#include "uci/options.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "core/clock.h"
#include "core/output.h"
#include "core/random.h"
#include "search/ordering.h"
#include "search/threads.h"
#include "search/tt.h"
#include "uci/chess960_option.h"
#include "uci/tokens.h"

namespace quendrel {

namespace {

EngineOptions options;
// Two engines started in the same microsecond (a match manager starts many)
// still play different games: the system's entropy is mixed in where it has
// one.
uint64_t freshSeed() {
    uint64_t seed = static_cast<uint64_t>(nowUs());
    try {
        std::random_device device;
        seed ^= (uint64_t{device()} << 32) ^ device();
    } catch (...) {  // no entropy source: the clock alone
    }
    return seed;
}

RandomState choices{freshSeed()};

enum class OptionType : uint8_t { Spin, Check, Button };

// A row of the table. apply gets the value read and clamped: the number of
// a spin, 0 or 1 for a check, 0 for a button; current gives the value in
// force for the messages.
struct OptionSpec {
    const char* name;
    OptionType type;
    int32_t defaultValue, min, max;
    void (*apply)(Worker& ctx, int32_t value);
    int32_t (*current)();
    int32_t (*limit)() = nullptr;  // a maximum known only at run time, instead of max
};

int32_t maximum(const OptionSpec& o) { return o.limit ? o.limit() : o.max; }

void applyHash(Worker&, int32_t megabytes) {
    if (!resizeHash(megabytes)) {
        // The size that was asked of the system is the rounded one: that is
        // the figure a user needs to see beside the limit that refused it.
        const int32_t triedMb = int32_t{1} << (hashLog2ForMegabytes(megabytes) - 20);
        const std::string asked = triedMb == megabytes ? "Hash of " + std::to_string(megabytes) + " MB"
                                                       : "Hash " + std::to_string(megabytes) +
                                                             " MB is rounded up to " + std::to_string(triedMb) +
                                                             " MB, which";
        sendInfo(asked + " could not be allocated; the table keeps its " + std::to_string(hashBytes() >> 20) + " MB");
        return;
    }
    const auto tableMb = static_cast<int32_t>(hashBytes() >> 20);
    if (tableMb != megabytes) {
        sendInfo("Hash " + std::to_string(megabytes) + " MB is rounded up to " + std::to_string(tableMb) + " MB");
    }
    // The new table's pages are mapped now, a share by each search thread,
    // so that the first search does not stop at every page it writes.
    prepareThreads(options.threads);
    clearHashWithThreads();
}

int32_t currentHashMb() { return static_cast<int32_t>(hashBytes() >> 20); }

// "Ponder" tells the engine that the GUI may send "go ponder"; pondering
// works either way, so the value is only checked.
void applyPonder(Worker&, int32_t) {}

void applyChess960(Worker& ctx, int32_t on) {
    if ((on != 0) == options.chess960) return;
    options.chess960 = on != 0;
    reloadUnderRules(ctx.position, options.chess960);
}

// The threads are started (or ended) now, so that "go" finds them ready. (The
// browser build without threads offers no such option.)
[[maybe_unused]] void applyThreads(Worker&, int32_t count) {
    options.threads = count;
    prepareThreads(count);
}

int32_t noValue() { return 0; }

constexpr int32_t MaxSeed = 2147483647;

constexpr OptionSpec Options[] = {
    {"Hash", OptionType::Spin, DefaultHashMb, MinHashMb, MaxHashMb, applyHash, currentHashMb},
    {"Clear Hash", OptionType::Button, 0, 0, 0, [](Worker& ctx, int32_t) { clearSearchMemory(ctx); },
     noValue},
    {"Ponder", OptionType::Check, 0, 0, 1, applyPonder, noValue},
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    // The browser build without pthreads has one thread: no Threads to offer.
    {"Threads", OptionType::Spin, 1, 1, MaxThreads, applyThreads, [] { return options.threads; }, threadLimit},
#endif
    {"MultiPV", OptionType::Spin, 1, 1, MaxMultiPv, [](Worker&, int32_t v) { options.multiPv = v; },
     [] { return options.multiPv; }},
    {"Move Overhead", OptionType::Spin, 0, 0, MaxMoveOverheadMs,
     [](Worker&, int32_t v) { options.moveOverheadMs = v; }, [] { return options.moveOverheadMs; }},
    {"UCI_Chess960", OptionType::Check, 0, 0, 1, applyChess960, [] { return int32_t{options.chess960}; }},
    {"UCI_LimitStrength", OptionType::Check, 0, 0, 1, [](Worker&, int32_t on) { options.limitStrength = on; },
     [] { return int32_t{options.limitStrength}; }},
    {"UCI_Elo", OptionType::Spin, MinStrengthElo, MinStrengthElo, MaxStrengthElo,
     [](Worker&, int32_t v) { options.elo = v; }, [] { return options.elo; }},
    {"Random Seed", OptionType::Spin, 0, 0, MaxSeed,
     [](Worker&, int32_t v) {
         options.seed = static_cast<uint32_t>(v);
         restartChoices();
     },
     [] { return static_cast<int32_t>(options.seed); }},
    {"UCI_ShowWDL", OptionType::Check, 0, 0, 1, [](Worker&, int32_t on) { options.showWdl = on; },
     [] { return int32_t{options.showWdl}; }},
};

std::string announcement(const OptionSpec& o) {
    std::string line = std::string("option name ") + o.name;
    switch (o.type) {
        case OptionType::Spin:
            return line + " type spin default " + std::to_string(o.defaultValue) + " min " + std::to_string(o.min) +
                   " max " + std::to_string(maximum(o));
        case OptionType::Check:
            return line + " type check default " + (o.defaultValue ? "true" : "false");
        case OptionType::Button:
            break;
    }
    return line + " type button";
}

// "setoption name <name...> [value <value...>]": the name may contain
// spaces. The value is the word after "value".
struct OptionLine {
    std::string name;
    std::optional<std::string> value;
};

OptionLine parseOptionLine(const std::vector<std::string>& tokens) {
    OptionLine option;
    if (tokens.size() < 2 || tokens[1] != "name") return option;
    size_t valueIndex = 2;
    while (valueIndex < tokens.size() && tokens[valueIndex] != "value") ++valueIndex;
    option.name = joinTokens(tokens, 2, valueIndex);
    if (valueIndex + 1 < tokens.size()) option.value = tokens[valueIndex + 1];
    return option;
}

// A check option's value: "true" or "false" in any case, else nullopt.
std::optional<bool> readCheckValue(const std::string& text) {
    if (caseInsensitiveEqual(text, "true")) return true;
    if (caseInsensitiveEqual(text, "false")) return false;
    return std::nullopt;
}

// The value to apply, or nullopt (with a message) when there is none.
std::optional<int32_t> readValue(const OptionSpec& o, const OptionLine& line) {
    const std::string text = line.value.value_or("");
    switch (o.type) {
        case OptionType::Button:
            // A button takes no value; a stray one does not stop the press.
            if (line.value) sendInfo(std::string(o.name) + " takes no value; '" + text + "' is ignored");
            return 0;
        case OptionType::Check:
            if (const auto on = readCheckValue(text)) return *on ? 1 : 0;
            sendInfo(std::string(o.name) + " needs true or false, not '" + text + "'; it stays " +
                     (o.current() ? "true" : "false"));
            return std::nullopt;
        case OptionType::Spin:
            break;
    }
    const auto value = line.value ? parseInt(text) : std::nullopt;
    if (!value) {
        sendInfo(std::string(o.name) + " needs a number, not '" + text + "'; it stays " + std::to_string(o.current()));
        return std::nullopt;
    }
    const int32_t clamped = std::clamp(*value, o.min, maximum(o));
    if (clamped != *value) sendInfo(std::string(o.name) + " value " + text + " is clamped to " + std::to_string(clamped));
    return clamped;
}

}  // namespace

const EngineOptions& engineOptions() { return options; }

void resetEngineOptions() { options = EngineOptions{}; }

uint64_t nextChoiceSeed() { return nextRandom(choices); }

void restartChoices() {
    if (options.seed != 0) choices.state = options.seed;
}

bool caseInsensitiveEqual(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

void sendOptions() {
    for (const OptionSpec& o : Options) sendLine(announcement(o));
}

void clearSearchMemory(Worker& ctx) {
    prepareThreads(options.threads);
    clearHashWithThreads();
    clearOrderingTables(ctx);
}

void setOption(Worker& ctx, const std::vector<std::string>& tokens) {
    const OptionLine line = parseOptionLine(tokens);
    if (line.name.empty()) {
        sendInfo("setoption needs: setoption name <option> [value <value>]");
        return;
    }
    for (const OptionSpec& o : Options) {
        if (!caseInsensitiveEqual(line.name, o.name)) continue;
        if (const auto value = readValue(o, line)) o.apply(ctx, *value);
        return;
    }
    sendInfo("unknown option '" + line.name + "'; nothing changed");
}

}  // namespace quendrel
