#pragma once
// Whole command sessions through the UCI command handler.
//
// Input: a session, one command per line, handed to handleCommand on one
// EngineContext that starts each session as the engine starts: start
// position, fresh context, a cleared small table. Two kinds of line are
// bounded before they are handed on, so that every session runs in
// milliseconds and allocates little: a "go" line becomes "go depth N" with N
// from its own "depth" clamped to 0..3 (its parameters are still read by the
// limits parser first), and every number on a "setoption" line is cut to 16.
// After every command the position must be consistent and playable; after a
// search it must be the position the search started from, and the move the
// search settled on must be legal there. When the replies are captured,
// each command's must be what a GUI can rely on: "readyok" alone for
// "isready", the identity ending in "uciok" for "uci", one "bestmove" with a
// legal move (a1a1 only when there is none, or for depth 0) closing a "go",
// and nothing but "info" lines otherwise.

#include <cstdio>

#include "position_checks.h"
#include "reply_capture.h"
#include "search/context.h"
#include "search/tt.h"
#include "uci/limits.h"
#include "uci/tokens.h"
#include "uci/uci.h"

namespace quendrel::fuzz {

constexpr int32_t MaxFuzzDepth = 3;
constexpr int32_t DefaultFuzzDepth = 2;
constexpr int32_t FuzzHashMb = 1;
constexpr int32_t MaxFuzzOptionValue = 16;
// More searches than this in one session add time, not coverage.
constexpr int32_t MaxSearchesPerSession = 8;

namespace detail {

inline std::string joinWords(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        line += w;
    }
    return line;
}

// "go ..." with its own depth, bounded; no clock, no "infinite".
inline std::string boundedGoLine(EngineContext& ctx, const std::vector<std::string>& words) {
    const GoParameters params = parseGoParameters(words);
    setSearchLimits(ctx, params);
    int32_t depth = params.depth < 0 ? DefaultFuzzDepth : params.depth;
    if (depth > MaxFuzzDepth) depth = MaxFuzzDepth;
    return "go depth " + std::to_string(depth);
}

inline std::string boundedOptionLine(std::vector<std::string> words) {
    for (std::string& w : words) {
        const auto value = parseInt(w);
        if (value && *value > MaxFuzzOptionValue) w = std::to_string(MaxFuzzOptionValue);
    }
    return joinWords(words);
}

inline std::string checkSearchResult(EngineContext& ctx, const Position& root, int32_t depth) {
    if (ctx.currentPly != ctx.plyStack) return "the search did not return to the first ply";
    if (auto diff = comparePositions(root, ctx.position); !diff.empty()) return "the search changed the position: " + diff;
    Move legal[MaxMoves];
    const int32_t n = generateLegalMoves(ctx.position, legal);
    const Move best = ctx.rootBestMove;
    if (best == NoMove) {
        if (n > 0 && depth > 0) return "no move found with " + std::to_string(n) + " legal moves";
        return "";
    }
    if (std::find(legal, legal + n, best) == legal + n) return "the search chose " + moveName(best) + ", not legal";
    return "";
}

inline bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The replies to one command, checked against what the command asks for.
inline std::string checkReplies(EngineContext& ctx, const std::string& word, int32_t depth, const std::string& text) {
    if (!text.empty() && text.back() != '\n') return "a reply that does not end its line";
    const std::vector<std::string_view> lines = splitLines(text);
    const auto show = [](std::string_view line) {
        std::string quoted(1, '"');
        quoted += printable(line);
        quoted += '"';
        return quoted;
    };
    if (word == "isready") {
        if (lines.size() != 1 || lines[0] != "readyok") return "\"isready\" answered " + show(text);
        return "";
    }
    if (word == "uci") {
        if (lines.empty() || lines.back() != "uciok") return "\"uci\" not answered with \"uciok\" last";
        for (size_t i = 0; i + 1 < lines.size(); ++i) {
            if (!startsWith(lines[i], "id ") && !startsWith(lines[i], "option ")) return "\"uci\" answered " + show(lines[i]);
        }
        return "";
    }
    size_t infoLines = lines.size();
    if (word == "go") {
        if (lines.empty() || !startsWith(lines.back(), "bestmove ")) return "\"go\" not closed by \"bestmove\"";
        --infoLines;
        const std::string_view moveText = lines.back().substr(9);
        Move legal[MaxMoves];
        const int32_t n = generateLegalMoves(ctx.position, legal);
        if (moveText == "a1a1") {
            if (n > 0 && depth > 0) return "\"bestmove a1a1\" with " + std::to_string(n) + " legal moves";
        } else {
            const Move m = textToMove(ctx.position, moveText);
            if (m == NoMove || std::find(legal, legal + n, m) == legal + n || moveToText(m) != moveText) {
                return show(lines.back()) + " is not a legal move";
            }
        }
    }
    for (size_t i = 0; i < infoLines; ++i) {
        if (!startsWith(lines[i], "info ")) return "\"" + printable(word) + "\" answered " + show(lines[i]);
    }
    return "";
}

}  // namespace detail

// The start-up part that concerns the table; call once before any session.
inline void prepareUciSessions() {
    if (transpositionTable.entries == nullptr) allocateHash();
}

// With replies given, standard output must be captured by it.
inline std::string checkUciInput(EngineContext& ctx, std::string_view data, ReplyCapture* replies = nullptr) {
    ctx = EngineContext{};
    ctx.silent = true;
    setStartPosition(ctx.position);
    if (hashBytes() != (size_t{1} << 20) * FuzzHashMb) resizeHash(FuzzHashMb);
    clearHash();
    if (replies) replies->take();

    static Position root;
    int32_t searches = 0;
    const std::vector<std::string_view> lines = splitLines(data);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line(lines[i]);
        const std::vector<std::string> words = splitTokens(line);
        const std::string word = words.empty() ? std::string() : words[0];
        int32_t depth = 0;
        if (word == "go") {
            if (++searches > MaxSearchesPerSession) continue;
            line = detail::boundedGoLine(ctx, words);
            depth = line.back() - '0';
            root = ctx.position;
        } else if (word == "setoption") {
            line = detail::boundedOptionLine(words);
        }
        const bool goOn = handleCommand(ctx, line);
        const std::string where = "after line " + std::to_string(i + 1) + " \"" + printable(lines[i]) + "\": ";
        if (auto fault = checkConsistency(ctx.position); !fault.empty()) return where + fault;
        if (auto fault = checkPlayable(ctx.position); !fault.empty()) return where + "the position has " + fault;
        if (canCaptureKing(ctx.position)) return where + "the side to move can capture the king";
        if (word == "go") {
            if (auto fault = detail::checkSearchResult(ctx, root, depth); !fault.empty()) return where + fault;
        }
        if (const auto text = replies ? replies->take() : std::nullopt) {
            if (auto fault = detail::checkReplies(ctx, word, depth, *text); !fault.empty()) return where + fault;
        }
        if (!goOn) break;
    }
    return "";
}

}  // namespace quendrel::fuzz
