#include "uci/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <random>
#include <span>
#include <type_traits>
#include <variant>

#include "core/clock.h"
#include "core/output.h"
#include "core/random.h"
#include "platform/files.h"
#include "search/ordering.h"
#include "search/threads.h"
#include "search/tt.h"
#include "tablebase/settings.h"
#include "uci/chess960_option.h"
#include "uci/tokens.h"
#include "uci/uci.h"

namespace quendrel {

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

namespace {

enum class OptionType : uint8_t { Spin, Check, Button, String };

// Where a row keeps its value: a field of the Engine's options, or of the
// settings the search reads (EngineOptions::search). None: the row's state
// is what its apply function sets, and current reads it back.
using OptionField = std::variant<std::monostate, int32_t EngineOptions::*, uint32_t EngineOptions::*,
                                 bool EngineOptions::*, int32_t SearchSettings::*, bool SearchSettings::*>;

// A row of the table. The value read and clamped (the number of a spin, 0
// or 1 for a check, 0 for a button) is stored in the row's field, then
// given to apply, if any, for what else it sets going; current gives the
// value in force of a row without a field, for the messages. A string
// option has applyText and its default text instead.
struct OptionSpec {
    const char* name;
    OptionType type;
    int32_t defaultValue, min, max;
    void (*apply)(Engine& engine, int32_t value) = nullptr;
    int32_t (*current)(const Engine& engine) = nullptr;
    int32_t (*limit)() = nullptr;  // a maximum known only at run time, instead of max
    void (*applyText)(Engine& engine, const std::string& text) = nullptr;
    const char* defaultText = nullptr;
    OptionField field = {};
};

// The record a field of either kind belongs to, const or not.
template <typename Options, typename T>
auto& holder(Options& options, T EngineOptions::*) {
    return options;
}
template <typename Options, typename T>
auto& holder(Options& options, T SearchSettings::*) {
    return options.search;
}

// Rows whose value is a field: the default is the field's own, so that the
// "uci" reply and a fresh Engine cannot disagree.
template <typename Record, typename T>
constexpr OptionSpec spinOption(const char* name, int32_t min, int32_t max, T Record::*field,
                                void (*apply)(Engine&, int32_t) = nullptr) {
    return {.name = name, .type = OptionType::Spin, .defaultValue = static_cast<int32_t>(Record{}.*field),
            .min = min, .max = max, .apply = apply, .field = field};
}

template <typename Record>
constexpr OptionSpec checkOption(const char* name, bool Record::*field) {
    return {.name = name, .type = OptionType::Check, .defaultValue = Record{}.*field ? 1 : 0, .min = 0, .max = 1,
            .field = field};
}

int32_t currentValue(const Engine& engine, const OptionSpec& o) {
    return std::visit(
        [&](auto member) -> int32_t {
            if constexpr (std::is_same_v<decltype(member), std::monostate>) {
                return o.current(engine);
            } else {
                return static_cast<int32_t>(holder(engine.options, member).*member);
            }
        },
        o.field);
}

void store(Engine& engine, const OptionSpec& o, int32_t value) {
    std::visit(
        [&](auto member) {
            if constexpr (!std::is_same_v<decltype(member), std::monostate>) {
                auto& slot = holder(engine.options, member).*member;
                slot = static_cast<std::remove_reference_t<decltype(slot)>>(value);
            }
        },
        o.field);
}

int32_t maximum(const OptionSpec& o) { return o.limit ? o.limit() : o.max; }

void applyHash(Engine& engine, int32_t megabytes) {
    TranspositionTable& table = engine.table;
    if (!resizeHash(table, megabytes)) {
        // The size that was asked of the system is the rounded one: that is
        // the figure a user needs to see beside the limit that refused it.
        const int32_t triedMb = int32_t{1} << (hashLog2ForMegabytes(megabytes) - 20);
        const std::string asked = triedMb == megabytes ? "Hash of " + std::to_string(megabytes) + " MB"
                                                       : "Hash " + std::to_string(megabytes) +
                                                             " MB is rounded up to " + std::to_string(triedMb) +
                                                             " MB, which";
        sendInfo(asked + " could not be allocated; the table keeps its " + std::to_string(hashBytes(table) >> 20) +
                 " MB");
        return;
    }
    const auto tableMb = static_cast<int32_t>(hashBytes(table) >> 20);
    if (tableMb != megabytes) {
        sendInfo("Hash " + std::to_string(megabytes) + " MB is rounded up to " + std::to_string(tableMb) + " MB");
    }
    // The new table's pages are mapped now, a share by each search thread,
    // so that the first search does not stop at every page it writes.
    prepareThreads(engine.threads, engine.options.threads);
    clearHashWithThreads(engine.threads, table);
}

int32_t currentHashMb(const Engine& engine) { return static_cast<int32_t>(hashBytes(engine.table) >> 20); }

// "Ponder" tells the engine that the GUI may send "go ponder"; pondering
// works either way, so the value is only checked.
void applyPonder(Engine&, int32_t) {}

void applyChess960(Engine& engine, int32_t on) {
    if ((on != 0) == engine.options.chess960) return;
    engine.options.chess960 = on != 0;
    reloadUnderRules(engine.position, engine.options.chess960, engine.scratch);
}

// The threads are started (or ended) now, so that "go" finds them ready.
void applyThreads(Engine& engine, int32_t count) {
    engine.options.threads = count;
    prepareThreads(engine.threads, count);
}

int32_t noValue(const Engine&) { return 0; }

constexpr int32_t MaxSeed = 2147483647;

constexpr OptionSpec Options[] = {
    {"Hash", OptionType::Spin, DefaultHashMb, MinHashMb, MaxHashMb, applyHash, currentHashMb},
    {"Clear Hash", OptionType::Button, 0, 0, 0, [](Engine& e, int32_t) { clearSearchMemory(e); }, noValue},
    {"Ponder", OptionType::Check, 0, 0, 1, applyPonder, noValue},
    // Bounded by what the system allows (in the browser, the page's threads).
    {"Threads", OptionType::Spin, 1, 1, MaxThreads, applyThreads,
     [](const Engine& e) { return e.options.threads; }, threadLimit},
    spinOption("MultiPV", 1, MaxMultiPv, &SearchSettings::multiPv),
    spinOption("Move Overhead", 0, MaxMoveOverheadMs, &EngineOptions::moveOverheadMs),
    {"UCI_Chess960", OptionType::Check, 0, 0, 1, applyChess960,
     [](const Engine& e) { return int32_t{e.options.chess960}; }},
    checkOption("UCI_LimitStrength", &EngineOptions::limitStrength),
    spinOption("UCI_Elo", MinStrengthElo, MaxStrengthElo, &EngineOptions::elo),
    spinOption("Random Seed", 0, MaxSeed, &EngineOptions::seed, [](Engine& e, int32_t) { restartChoices(e); }),
    checkOption("UCI_ShowWDL", &SearchSettings::showWdl),
};

// Endgame tablebases, offered after the others where the build can read
// table files (the browser build has none to read them from). Setting the
// path lists the tables found before the next command is read, so an
// "isready" after it is answered once they are known.
constexpr OptionSpec TablebaseOptions[] = {
    {"SyzygyPath", OptionType::String, 0, 0, 0, nullptr, noValue, nullptr,
     [](Engine& e, const std::string& paths) { tb::setTablePath(e.tablebases, paths); }, "<empty>"},
    {"SyzygyProbeDepth", OptionType::Spin, tb::DefaultProbeDepth, 1, tb::MaxProbeDepth,
     [](Engine& e, int32_t v) { e.tablebases.settings.depth = v; },
     [](const Engine& e) { return e.tablebases.settings.depth; }},
    {"Syzygy50MoveRule", OptionType::Check, 1, 0, 1,
     [](Engine& e, int32_t on) { e.tablebases.settings.fiftyMoveRule = on != 0; },
     [](const Engine& e) { return int32_t{e.tablebases.settings.fiftyMoveRule}; }},
    {"SyzygyProbeLimit", OptionType::Spin, tb::DefaultProbeLimit, 0, tb::DefaultProbeLimit,
     [](Engine& e, int32_t v) { tb::setProbeLimit(e.tablebases, v); },
     [](const Engine& e) { return e.tablebases.settings.limit; }},
};

// The tables of rows this build offers, in the order they are announced.
std::array<std::span<const OptionSpec>, 2> offeredOptions() {
    const auto tablebases = platform::filesSupported() ? std::span(TablebaseOptions) : std::span<const OptionSpec>();
    return {std::span(Options), tablebases};
}

std::string announcement(const OptionSpec& o) {
    std::string line = std::string("option name ") + o.name;
    switch (o.type) {
        case OptionType::Spin:
            return line + " type spin default " + std::to_string(o.defaultValue) + " min " + std::to_string(o.min) +
                   " max " + std::to_string(maximum(o));
        case OptionType::Check:
            return line + " type check default " + (o.defaultValue ? "true" : "false");
        case OptionType::String:
            return line + " type string default " + o.defaultText;
        case OptionType::Button:
            break;
    }
    return line + " type button";
}

// "setoption name <name...> [value <value...>]": the name may contain
// spaces. The value is the word after "value"; for a string option, all
// the words after it.
struct OptionLine {
    std::string name;
    std::optional<std::string> value;
    std::string text;
};

OptionLine parseOptionLine(const std::vector<std::string>& tokens) {
    OptionLine option;
    if (tokens.size() < 2 || tokens[1] != "name") return option;
    size_t valueIndex = 2;
    while (valueIndex < tokens.size() && tokens[valueIndex] != "value") ++valueIndex;
    option.name = joinTokens(tokens, 2, valueIndex);
    if (valueIndex + 1 < tokens.size()) {
        option.value = tokens[valueIndex + 1];
        option.text = joinTokens(tokens, valueIndex + 1, tokens.size());
    }
    return option;
}

// A check option's value: "true" or "false" in any case, else nullopt.
std::optional<bool> readCheckValue(const std::string& text) {
    if (caseInsensitiveEqual(text, "true")) return true;
    if (caseInsensitiveEqual(text, "false")) return false;
    return std::nullopt;
}

// The value to apply, or nullopt (with a message) when there is none.
std::optional<int32_t> readValue(const Engine& engine, const OptionSpec& o, const OptionLine& line) {
    const std::string text = line.value.value_or("");
    switch (o.type) {
        case OptionType::Button:
            // A button takes no value; a stray one does not stop the press.
            if (line.value) sendInfo(std::string(o.name) + " takes no value; '" + text + "' is ignored");
            return 0;
        case OptionType::Check:
            if (const auto on = readCheckValue(text)) return *on ? 1 : 0;
            sendInfo(std::string(o.name) + " needs true or false, not '" + text + "'; it stays " +
                     (currentValue(engine, o) ? "true" : "false"));
            return std::nullopt;
        case OptionType::String:
        case OptionType::Spin:
            break;
    }
    const auto value = line.value ? parseInt(text) : std::nullopt;
    if (!value) {
        sendInfo(std::string(o.name) + " needs a number, not '" + text + "'; it stays " +
                 std::to_string(currentValue(engine, o)));
        return std::nullopt;
    }
    const int32_t clamped = std::clamp(*value, o.min, maximum(o));
    if (clamped != *value) sendInfo(std::string(o.name) + " value " + text + " is clamped to " + std::to_string(clamped));
    return clamped;
}

}  // namespace

void restartChoices(Engine& engine) {
    if (engine.options.seed != 0) engine.choices.state = engine.options.seed;
}

bool caseInsensitiveEqual(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

void sendOptions() {
    for (const auto table : offeredOptions()) {
        for (const OptionSpec& o : table) sendLine(announcement(o));
    }
}

void clearSearchMemory(Engine& engine) {
    prepareThreads(engine.threads, engine.options.threads);
    clearHashWithThreads(engine.threads, engine.table);
    clearOrderingTables(engine.main);
}

void setOption(Engine& engine, const std::vector<std::string>& tokens) {
    const OptionLine line = parseOptionLine(tokens);
    if (line.name.empty()) {
        sendInfo("setoption needs: setoption name <option> [value <value>]");
        return;
    }
    for (const auto table : offeredOptions()) {
        for (const OptionSpec& o : table) {
            if (!caseInsensitiveEqual(line.name, o.name)) continue;
            if (o.type == OptionType::String) {
                o.applyText(engine, line.text);
            } else if (const auto value = readValue(engine, o, line)) {
                store(engine, o, *value);
                if (o.apply) o.apply(engine, *value);
            }
            return;
        }
    }
    sendInfo("unknown option '" + line.name + "'; nothing changed");
}

}  // namespace quendrel
