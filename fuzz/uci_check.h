#pragma once
// Whole command sessions through the UCI command handler.
//
// Input: a session, one command per line. Each session starts as the
// engine starts: start position, fresh context, a cleared small table. Two
// kinds of line are bounded first, so that every session runs in
// milliseconds and allocates little: a "go" line becomes "go depth N" with N
// from its own "depth" clamped to 0..3 (its parameters are still read by the
// limits parser), and every number on a "setoption" line is cut to 16.
//
// Two ways to run a session:
// - checkUciInput hands the lines one by one to handleCommand, with no input
//   looked at during a search.
// - checkLiveUciInput (POSIX) writes the whole session into a pipe that the
//   engine's own line reader reads, and runs it the way the command loop
//   does, polling the input during searches: "isready", "stop", "ponderhit"
//   and "quit" act inside a search, later lines wait for it, and "go
//   infinite" / "go ponder" keep their hold on the answer. The pipe stays
//   open, as a GUI's does, so that a search sees no end of input (which
//   would end the last search at once, as it ends one with no end of its
//   own); it is read without blocking, and the input ends where the engine
//   would wait for more.
//
// After every command the position must be consistent and playable; after a
// search it must be the position the search started from. When the replies
// are captured, each command's must be what a GUI can rely on: "readyok"
// alone for "isready", the identity ending in "uciok" for "uci", one
// "bestmove" with a legal move (the null move 0000 only when there is none,
// or for depth 0) closing a "go", the diagram with its FEN, key and
// checkers for "d", the table ending in the final evaluation for "eval",
// and nothing but "info" lines otherwise ("readyok" too while a live search
// runs).

#include <algorithm>
#include <cstdio>

#include "platform/redirect.h"
#include "position_checks.h"
#include "reply_capture.h"
#include "search/context.h"
#include "search/tt.h"
#include "uci/input.h"
#include "search/timeman.h"
#include "uci/go_command.h"
#include "uci/tokens.h"
#include "uci/uci.h"

namespace quendrel::fuzz {

constexpr int32_t MaxFuzzDepth = 3;
constexpr int32_t DefaultFuzzDepth = 2;
constexpr int32_t FuzzHashMb = 1;
constexpr int32_t MaxFuzzOptionValue = 16;
// More searches than this in one session add time, not coverage.
constexpr int32_t MaxSearchesPerSession = 8;
// A live session must fit in a pipe, which is written before it is read.
constexpr size_t MaxLiveSessionBytes = 60000;

namespace detail {

inline std::string joinWords(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        line += w;
    }
    return line;
}

// "go ..." with its own depth, bounded; no clock. A live session keeps
// "infinite" and "ponder", which hold the answer until released.
inline std::string boundedGoLine(Engine& engine, const std::vector<std::string>& words, bool live) {
    const SearchLimits limits = parseGoParameters(words, engine.position.sideToMove, 0).limits;
    // The budget arithmetic sees the fuzzer's clocks, whatever is searched.
    (void)moveBudget(limits);
    const int32_t given = limits.maxDepth == DefaultMaxDepth ? DefaultFuzzDepth : limits.maxDepth;
    const int32_t depth = std::min(given, MaxFuzzDepth);
    std::string line = "go";
    if (live && limits.infinite) line += " infinite";
    if (live && limits.ponder) line += " ponder";
    return line + " depth " + std::to_string(depth);
}

inline std::string boundedOptionLine(std::vector<std::string> words) {
    for (std::string& w : words) {
        const auto value = parseInt(w);
        if (value && *value > MaxFuzzOptionValue) w = std::to_string(MaxFuzzOptionValue);
    }
    return joinWords(words);
}

// The line as it is handed on; an empty result drops it.
inline std::string boundedLine(Engine& engine, std::string_view raw, int32_t& searches, bool live) {
    const std::vector<std::string> words = splitTokens(raw);
    if (words.empty()) return std::string(raw);
    if (words[0] == "go") return ++searches > MaxSearchesPerSession ? std::string() : boundedGoLine(engine, words, live);
    if (words[0] == "setoption") return boundedOptionLine(words);
    return std::string(raw);
}

inline bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

inline std::string inQuotes(std::string_view text) {
    std::string out(1, '"');
    out += printable(text);
    out += '"';
    return out;
}

// The replies to one command, checked against what the command asks for.
inline std::string checkReplies(Engine& engine, const std::string& word, int32_t depth, const std::string& text,
                                bool live) {
    if (!text.empty() && text.back() != '\n') return "a reply that does not end its line";
    const std::vector<std::string_view> lines = splitLines(text);
    if (word == "isready") {
        if (lines.size() != 1 || lines[0] != "readyok") return "\"isready\" answered " + inQuotes(text);
        return "";
    }
    if (word == "uci") {
        if (lines.empty() || lines.back() != "uciok") return "\"uci\" not answered with \"uciok\" last";
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            if (!startsWith(lines[i], "id ") && !startsWith(lines[i], "option ")) return "\"uci\" answered " + inQuotes(lines[i]);
        }
        return "";
    }
    if (word == "d") {
        // The diagram, then the position's FEN, key and checkers.
        const auto has = [&](std::string_view prefix) {
            return std::any_of(lines.begin(), lines.end(), [&](std::string_view l) { return startsWith(l, prefix); });
        };
        if (!has("Fen: ") || !has("Key: ") || !has("Checkers:")) return "\"d\" answered " + inQuotes(text);
        return "";
    }
    if (word == "tb") {
        // The probe's verdict first, then one indented line per root move.
        if (lines.empty() || !startsWith(lines[0], "Tablebase: ")) return "\"tb\" answered " + inQuotes(text);
        for (size_t i = 1; i < lines.size(); ++i) {
            if (!startsWith(lines[i], "  ")) return "\"tb\" answered " + inQuotes(lines[i]);
        }
        return "";
    }
    if (word == "eval") {
        if (lines.empty() || !startsWith(lines.back(), "Final evaluation: ")) return "\"eval\" answered " + inQuotes(text);
        return "";
    }
    size_t otherLines = lines.size();
    if (word == "go") {
        if (lines.empty() || !startsWith(lines.back(), "bestmove ")) return "\"go\" not closed by \"bestmove\"";
        --otherLines;
        // "bestmove <move>", then " ponder <reply>" when the line has a reply.
        std::string_view moveText = std::string_view(lines.back()).substr(9);
        std::string_view ponderText;
        if (const size_t space = moveText.find(' '); space != std::string_view::npos) {
            if (moveText.substr(space, 8) != " ponder ") return inQuotes(lines.back()) + " has a stray word";
            ponderText = moveText.substr(space + 8);
            moveText = moveText.substr(0, space);
        }
        Move legal[MaxMoves];
        const int32_t n = generateLegalMoves(engine.position, legal);
        if (moveText == NullMoveText) {
            if (n > 0 && depth > 0) return inQuotes(lines.back()) + " with " + std::to_string(n) + " legal moves";
            if (!ponderText.empty()) return inQuotes(lines.back()) + " ponders without a move";
        } else {
            const Move m = textToMove(engine.position, moveText);
            if (m == NoMove || std::find(legal, legal + n, m) == legal + n || moveToText(m) != moveText) {
                return inQuotes(lines.back()) + " is not a legal move";
            }
            if (!ponderText.empty()) {
                Position after = engine.position;
                UndoRecord undo;
                makeMove(after, m, undo);
                const Move reply = textToMove(after, ponderText);
                if (reply == NoMove || moveToText(reply) != ponderText) {
                    return inQuotes(lines.back()) + ": the ponder move is not legal after the best move";
                }
            }
        }
    }
    for (size_t i = 0; i < otherLines; ++i) {
        if (startsWith(lines[i], "info ")) continue;
        if (live && word == "go" && lines[i] == "readyok") continue;
        return inQuotes(word) + " answered " + inQuotes(lines[i]);
    }
    return "";
}

inline void startSession(Engine& engine, ReplyCapture* replies) {
    engine.main = Worker{};
    engine.main.table = &engine.table;
    resetEngine(engine, true);
    if (hashBytes(engine.table) != (size_t{1} << 20) * FuzzHashMb) resizeHash(engine.table, FuzzHashMb);
    clearHash(engine.table);
    if (replies) replies->take();
}

// Runs one (bounded) command and checks what it left behind.
struct CommandOutcome {
    bool goOn;
    std::string fault;
    int32_t readyReplies = 0;  // "readyok" lines among the replies
};

inline CommandOutcome runCommand(Engine& engine, const std::string& line, ReplyCapture* replies, bool live) {
    static Position root;
    const std::vector<std::string> words = splitTokens(line);
    const std::string word = words.empty() ? std::string() : words[0];
    const int32_t depth = word == "go" ? parseGoParameters(words, engine.position.sideToMove, 0).limits.maxDepth : 0;
    if (word == "go") root = engine.position;
    const bool goOn = handleCommand(engine, line);
    const auto fail = [&](const std::string& what) {
        return CommandOutcome{false, "after " + inQuotes(line) + ": " + what};
    };
    if (auto fault = checkConsistency(engine.position); !fault.empty()) return fail(fault);
    if (auto fault = checkPlayable(engine.position, engine.options.chess960); !fault.empty()) return fail("the position has " + fault);
    if (canCaptureKing(engine.position)) return fail("the side to move can capture the king");
    if (word == "go") {
        if (engine.main.currentPly != engine.main.plyStack) return fail("the search did not return to the first ply");
        if (auto diff = comparePositions(root, engine.position); !diff.empty()) return fail("the search changed the position: " + diff);
    }
    int32_t readyReplies = 0;
    if (const auto text = replies ? replies->take() : std::nullopt) {
        if (auto fault = checkReplies(engine, word, depth, *text, live); !fault.empty()) return fail(fault);
        for (const std::string_view reply : splitLines(*text)) readyReplies += reply == "readyok";
    }
    return {goOn, "", readyReplies};
}

}  // namespace detail

// With replies given, standard output must be captured by it.
inline std::string checkUciInput(Engine& engine, std::string_view data, ReplyCapture* replies = nullptr) {
    detail::startSession(engine, replies);
    int32_t searches = 0;
    for (const std::string_view raw : splitLines(data)) {
        const std::string line = detail::boundedLine(engine, raw, searches, false);
        if (line.empty() && !raw.empty()) continue;
        const detail::CommandOutcome outcome = detail::runCommand(engine, line, replies, false);
        if (!outcome.fault.empty()) return outcome.fault;
        if (!outcome.goOn) break;
    }
    return "";
}

// Where no input pipe can be made (platform::redirectSupported), nothing is
// checked.
inline std::string checkLiveUciInput(Engine& engine, std::string_view data, ReplyCapture* replies = nullptr) {
    detail::startSession(engine, replies);
    listenToInput(engine);
    std::string session;
    int32_t searches = 0;
    int32_t readyRequests = 0;
    bool quits = false;
    for (const std::string_view raw : splitLines(data)) {
        const std::string line = detail::boundedLine(engine, raw, searches, true);
        if (line.empty() && !raw.empty()) continue;
        if (session.size() + line.size() + 1 > MaxLiveSessionBytes) break;
        session += line;
        session += '\n';
        const std::vector<std::string> words = splitTokens(line);
        if (!words.empty()) {
            readyRequests += words[0] == "isready";
            quits = quits || words[0] == "quit";
        }
    }
    // A read of the empty pipe fails at once instead of blocking, which the
    // line reader takes for the end of input.
    platform::InputPipe pipe;
    if (!platform::openInputPipe(session, pipe)) return "";
    setInputDescriptor(engine.input, pipe.readEnd);

    std::string fault;
    std::string line;
    int32_t readyReplies = 0;
    while (nextLine(engine, line)) {
        const detail::CommandOutcome outcome = detail::runCommand(engine, line, replies, true);
        fault = outcome.fault;
        readyReplies += outcome.readyReplies;
        if (!outcome.goOn) break;
    }
    // Every "isready" is answered once, in a search or out of it (after a
    // "quit" the rest of the input is never read).
    if (fault.empty() && replies && replies->active() && !quits && !engine.session.quitRequested &&
        readyReplies != readyRequests) {
        fault = std::to_string(readyRequests) + " \"isready\" answered by " + std::to_string(readyReplies) + " \"readyok\"";
    }
    // Whatever a "quit" or a fault left unread must not leak into the next
    // session.
    while (nextLine(engine, line)) {
    }
    platform::closeInputPipe(pipe);
    engine.main.pollInput = nullptr;
    return fault;
}

}  // namespace quendrel::fuzz
