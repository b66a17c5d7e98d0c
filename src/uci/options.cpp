#include "uci/options.h"

#include <algorithm>
#include <cctype>

#include "core/output.h"
#include "search/ordering.h"
#include "search/threads.h"
#include "search/tt.h"
#include "uci/chess960_option.h"
#include "uci/tokens.h"

namespace quendrel {

namespace {

void sendInfo(const std::string& text) { sendLine("info string " + text); }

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

// The options that are a number stored in the context.
struct SpinOption {
    const char* name;
    int32_t defaultValue, min, max;
    int32_t EngineContext::*field;
};

constexpr SpinOption SpinOptions[] = {
    {"Threads", 1, 1, MaxThreads, &EngineContext::threads},
    {"MultiPV", 1, 1, MaxMultiPv, &EngineContext::multiPv},
    {"Move Overhead", 0, 0, MaxMoveOverheadMs, &EngineContext::moveOverheadMs},
};

std::string spinLine(const char* name, int32_t defaultValue, int32_t min, int32_t max) {
    return std::string("option name ") + name + " type spin default " + std::to_string(defaultValue) + " min " +
           std::to_string(min) + " max " + std::to_string(max);
}

void setSpin(EngineContext& ctx, const SpinOption& spin, const OptionLine& option) {
    const auto value = option.value ? parseInt(*option.value) : std::nullopt;
    if (!value) {
        sendInfo(std::string(spin.name) + " needs a number, not '" + option.value.value_or("") + "'; it stays " +
                 std::to_string(ctx.*spin.field));
        return;
    }
    const int32_t clamped = std::clamp(*value, spin.min, spin.max);
    if (clamped != *value) {
        sendInfo(std::string(spin.name) + " value " + *option.value + " is clamped to " + std::to_string(clamped));
    }
    ctx.*spin.field = clamped;
}

void setHash(const EngineContext& ctx, const OptionLine& option, const std::vector<std::string>& tokens) {
    const auto megabytes = hashOptionMb(tokens);
    if (!megabytes) {
        sendInfo("Hash needs a number of megabytes, not '" + option.value.value_or("") + "'; the table is unchanged");
        return;
    }
    if (parseInt(*option.value) != megabytes) {
        sendInfo("Hash value " + *option.value + " is clamped to " + std::to_string(*megabytes));
    }
    if (!resizeHash(*megabytes)) {
        sendInfo("Hash of " + std::to_string(*megabytes) + " MB could not be allocated; the table keeps its " +
                 std::to_string(hashBytes() >> 20) + " MB");
        return;
    }
    const auto tableMb = static_cast<int32_t>(hashBytes() >> 20);
    if (tableMb != *megabytes) {
        sendInfo("Hash " + std::to_string(*megabytes) + " MB is rounded up to " + std::to_string(tableMb) + " MB");
    }
    // The new table's pages are mapped now, a share by each search thread,
    // so that the first search does not stop at every page it writes.
    prepareThreads(ctx.threads);
    clearHashWithThreads();
}

// "Ponder" tells the engine that the GUI may send "go ponder"; pondering
// works either way, so the value is only checked.
void setPonder(const OptionLine& option) {
    const std::string value = option.value.value_or("");
    if (!readCheckValue(value)) sendInfo("Ponder needs true or false, not '" + value + "'");
}

}  // namespace

bool caseInsensitiveEqual(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<bool> readCheckValue(const std::string& text) {
    if (caseInsensitiveEqual(text, "true")) return true;
    if (caseInsensitiveEqual(text, "false")) return false;
    return std::nullopt;
}

void sendOptions() {
    sendLine(spinLine("Hash", DefaultHashMb, MinHashMb, MaxHashMb));
    sendLine("option name Clear Hash type button");
    sendLine("option name Ponder type check default false");
    for (const SpinOption& spin : SpinOptions) sendLine(spinLine(spin.name, spin.defaultValue, spin.min, spin.max));
    sendLine(Chess960OptionLine);
}

std::optional<int32_t> hashOptionMb(const std::vector<std::string>& tokens) {
    const OptionLine option = parseOptionLine(tokens);
    if (!caseInsensitiveEqual(option.name, "Hash") || !option.value) return std::nullopt;
    const auto value = parseInt(*option.value);
    if (!value) return std::nullopt;
    return std::clamp(*value, MinHashMb, MaxHashMb);
}

void clearSearchMemory(EngineContext& ctx) {
    prepareThreads(ctx.threads);
    clearHashWithThreads();
    clearOrderingTables(ctx);
}

void setOption(EngineContext& ctx, const std::vector<std::string>& tokens) {
    const OptionLine option = parseOptionLine(tokens);
    if (option.name.empty()) {
        sendInfo("setoption needs: setoption name <option> [value <value>]");
        return;
    }
    if (caseInsensitiveEqual(option.name, "Hash")) {
        setHash(ctx, option, tokens);
        return;
    }
    if (caseInsensitiveEqual(option.name, "Clear Hash")) {
        // A button takes no value; a stray one does not stop the press.
        if (option.value) sendInfo("Clear Hash takes no value; '" + *option.value + "' is ignored");
        clearSearchMemory(ctx);
        return;
    }
    if (caseInsensitiveEqual(option.name, "Ponder")) {
        setPonder(option);
        return;
    }
    if (caseInsensitiveEqual(option.name, "UCI_Chess960")) {
        setChess960Option(ctx, option.value);
        return;
    }
    for (const SpinOption& spin : SpinOptions) {
        if (caseInsensitiveEqual(option.name, spin.name)) {
            setSpin(ctx, spin, option);
            return;
        }
    }
    sendInfo("unknown option '" + option.name + "'; nothing changed");
}

}  // namespace quendrel
