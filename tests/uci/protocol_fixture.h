#pragma once
// The engine as a GUI sees it: the built program started as a child process
// and driven over pipes. Every wait has a deadline, so a hang fails a test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "lib/referee.h"
#include "lib/uci_process.h"
#include "movegen/legal.h"
#include "movegen/movetext.h"
#include "test_positions.h"
#include "uci/tokens.h"

namespace quendrel::tooling {

constexpr int64_t AnswerMs = 5000;       // any command that should be answered
constexpr int64_t PromptMs = 2000;       // "stop", "isready" and "quit" during a search
constexpr int64_t HoldMs = 300;          // an infinite search must not answer by itself
constexpr int64_t PipeAllowanceMs = 25;  // added to a clock for pipes and scheduling

// A white mate in one (Qh5xf7) after the scholar's moves: a search that
// answers h5f7 saw exactly this position.
constexpr const char* ScholarMoves = "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6";
constexpr const char* ScholarMate = "h5f7";

// The engine under test: the built program, or the command line in
// QUENDREL_ENGINE_COMMAND when set (such as "wine /path/quendrel.exe", to run
// these tests against another build of the engine).
inline std::vector<std::string> engineCommand() {
    const char* command = std::getenv("QUENDREL_ENGINE_COMMAND");
    if (command != nullptr && *command != '\0') return splitCommandLine(command);
    return {QUENDREL_BINARY};
}

class Protocol : public ::testing::Test {
protected:
    Protocol() : engine(engineCommand()) {}

    void SetUp() override { ASSERT_TRUE(engine.started()) << engine.startError(); }

    // The next line the engine writes; "" when none arrives in time.
    std::string nextLine(int64_t timeoutMs = AnswerMs) {
        std::string line;
        return engine.readLine(line, timeoutMs) == ReadStatus::Line ? line : "";
    }

    // Sends isready; the lines the engine wrote before its readyok.
    std::vector<std::string> linesBeforeReady(int64_t timeoutMs = AnswerMs) {
        std::vector<std::string> seen;
        engine.send("isready");
        EXPECT_TRUE(engine.waitFor("readyok", timeoutMs, &seen)) << "no readyok";
        if (!seen.empty()) seen.pop_back();
        return seen;
    }

    // The move of the next "bestmove" line, "" on timeout.
    std::string bestMove(int64_t timeoutMs = AnswerMs, std::vector<std::string>* seen = nullptr) {
        const auto line = engine.waitFor("bestmove", timeoutMs, seen);
        if (!line) return "";
        const std::string text = line->substr(line->find(' ') + 1);
        return text.substr(0, text.find(' '));
    }

    std::string search(const std::string& position, const std::string& go) {
        if (!position.empty()) engine.send(position);
        engine.send(go);
        return bestMove();
    }

    // Sends the commands and collects every line up to and including the
    // "bestmove" line, which is returned in full ("" on timeout).
    std::string runSearch(const std::string& position, const std::string& go, std::vector<std::string>& seen,
                          int64_t timeoutMs = AnswerMs) {
        if (!position.empty()) engine.send(position);
        engine.send(go);
        return engine.waitFor("bestmove", timeoutMs, &seen).value_or("");
    }

    // The position the engine holds, from the "Fen: " line of "d".
    std::string currentFen() {
        engine.send("d");
        for (const std::string& line : linesBeforeReady())
            if (line.rfind("Fen: ", 0) == 0) return line.substr(5);
        ADD_FAILURE() << "no Fen line";
        return "";
    }

    // The engine has ended within timeoutMs, by itself, with status 0.
    void expectCleanExit(int64_t timeoutMs) {
        const auto status = engine.waitExit(timeoutMs);
        ASSERT_TRUE(status) << "still running";
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
    }

    UciProcess engine;
};

inline bool hasInfoString(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.rfind("info string", 0) == 0) return true;
    return false;
}

inline bool anyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

inline size_t countStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

// The word after `word` in a line ("" when absent).
inline std::string field(const std::string& line, const std::string& word) {
    const std::vector<std::string> words = splitTokens(line);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == word) return words[i + 1];
    return "";
}

inline bool hasWord(const std::string& line, const std::string& word) {
    const std::vector<std::string> words = splitTokens(line);
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The iteration lines ("info depth ... pv ...") among the lines.
inline std::vector<std::string> iterationLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind("info depth ", 0) == 0 && hasWord(line, "pv")) out.push_back(line);
    return out;
}

// The start position (or fen) with the moves played; false when the FEN or
// a move is refused.
inline bool playOut(Position& pos, const std::string& fen, const std::vector<std::string>& moves) {
    ensureEngineTables();
    if (fen.empty()) setStartPosition(pos);
    else if (!parseFen(pos, fen).ok) return false;
    for (const std::string& m : moves) {
        const Move move = legalMoveFromText(pos, m);
        if (move == NoMove) return false;
        UndoRecord undo;
        makeMove(pos, move, undo);
        clearRepetitions(pos);
    }
    return true;
}

// Whether text is a legal move after the start position (or fen) and moves.
inline bool legalAfter(const std::string& fen, const std::vector<std::string>& moves, const std::string& text) {
    Position pos;
    return playOut(pos, fen, moves) && legalMoveFromText(pos, text) != NoMove;
}

// The FEN the board code writes after the start position (or fen) and
// moves; "" when one is refused.
inline std::string fenAfter(const std::string& fen, const std::vector<std::string>& moves) {
    Position pos;
    return playOut(pos, fen, moves) ? toFen(pos) : "";
}

}  // namespace quendrel::tooling
