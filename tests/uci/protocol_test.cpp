// The engine as a GUI sees it: the built program started as a child process
// and driven over pipes. Every wait has a deadline, so a hang fails a test.

#include <random>

#include "protocol_fixture.h"

namespace quendrel::tooling {
namespace {

TEST_F(Protocol, IdentifiesItself) {
    engine.send("uci");
    const char* expected[] = {"id name Quendrel v2.20 x64",
                              "id author Tolvane",
                              "option name Hash type spin default 32 min 1 max 8192",
                              "option name Clear Hash type button",
                              "option name Ponder type check default false",
                              "option name Threads type spin default 1 min 1 max 1024",
                              "option name MultiPV type spin default 1 min 1 max 256",
                              "option name Move Overhead type spin default 0 min 0 max 5000",
                              "option name UCI_Chess960 type check default false",
                              "option name UCI_LimitStrength type check default false",
                              "option name UCI_Elo type spin default 1350 min 1350 max 2020",
                              "option name Random Seed type spin default 0 min 0 max 2147483647",
                              "option name UCI_ShowWDL type check default false",
                              "option name SyzygyPath type string default <empty>",
                              "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
                              "option name Syzygy50MoveRule type check default true",
                              "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
                              "uciok"};
    for (const char* line : expected) EXPECT_EQ(nextLine(), line);
    EXPECT_TRUE(linesBeforeReady().empty());
}

TEST_F(Protocol, UnrecognisedInputIsSilent) {
    const std::string lines[] = {"UCI", "ucinewgame", "stop", "ponderhit", "debug on", "", "   ", "\r", "\t\v\f",
                                 "hello world", "Isready", "\x01\x02\x7f\xfe\xff", std::string(1, '\0') + "isready",
                                 std::string(3000, '\xff')};
    for (const std::string& line : lines) {
        engine.send(line);
        EXPECT_TRUE(linesBeforeReady().empty()) << "after \"" << line << "\"";
    }
}

TEST_F(Protocol, SpacesAndLineEndingsAroundACommand) {
    for (const char* raw : {"  isready  \n", "isready\r\n", "\r\n\n  \r\nisready\n"}) {
        engine.sendRaw(raw);
        EXPECT_EQ(nextLine(), "readyok") << raw;
    }
}

// Tabs (and any other ASCII white space) separate words as spaces do.
TEST_F(Protocol, TabsSeparateWordsAsSpacesDo) {
    engine.send("\tisready\t");
    EXPECT_EQ(nextLine(), "readyok");

    engine.send(std::string("position\tfen\t") + BackRankFen + "\t\tmoves\t");
    EXPECT_TRUE(linesBeforeReady().empty());
    EXPECT_EQ(currentFen(), fenAfter(BackRankFen, {}));
    engine.send("position\tstartpos \tmoves\te2e4\v e7e5\f");
    EXPECT_TRUE(linesBeforeReady().empty());
    EXPECT_EQ(currentFen(), fenAfter("", {"e2e4", "e7e5"}));

    engine.send("setoption\tname\tUCI_ShowWDL\tvalue\ttrue");
    EXPECT_TRUE(linesBeforeReady().empty());
    std::vector<std::string> seen;
    const std::string answer = runSearch("", "go\tdepth\t3", seen);
    EXPECT_TRUE(legalAfter("", {"e2e4", "e7e5"}, field(answer, "bestmove"))) << answer;
    const std::vector<std::string> lines = iterationLines(seen);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(field(lines.back(), "depth"), "3") << lines.back();
    EXPECT_TRUE(hasWord(lines.back(), "wdl")) << lines.back();
}

// Nothing is searched: no info line, and the answer names no move.
TEST_F(Protocol, DepthZeroAnswersNoMove) {
    for (const char* position : {"position startpos", "position startpos moves e2e4"}) {
        std::vector<std::string> seen;
        EXPECT_EQ(runSearch(position, "go depth 0", seen), "bestmove 0000") << position;
        EXPECT_EQ(seen.size(), 1u) << position << ": an info line before the answer";
    }
}

TEST_F(Protocol, SearchReportsThenAnswersALegalMove) {
    engine.send("position startpos");
    engine.send("go depth 3");
    std::vector<std::string> seen;
    const std::string move = bestMove(AnswerMs, &seen);
    EXPECT_TRUE(anyStartsWith(seen, "info depth ")) << "no progress line";
    EXPECT_TRUE(legalAfter("", {}, move)) << move;
    EXPECT_TRUE(linesBeforeReady().empty());
}

// Each position line reaches the position the board code reaches with the
// same FEN and moves, read back through "d"; where a search answer is given,
// the search saw it too.
TEST_F(Protocol, PositionFormsReachTheIntendedPosition) {
    const std::string fourFields = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    struct Case {
        std::string position;
        std::string fen;  // "" for the start position
        std::vector<std::string> moves;
        const char* answer;  // "" when no search is asked for
    };
    const Case cases[] = {
        {"position startpos", "", {}, ""},
        {"position startpos moves", "", {}, ""},
        {"position startpos moves e2e4 e7e5", "", {"e2e4", "e7e5"}, ""},
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", "",
         {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1"}, ""},
        {std::string("position fen ") + StartFen, "", {}, ""},
        {std::string("position fen ") + StartFen + " moves e2e4", "", {"e2e4"}, ""},
        // The move counters may be missing.
        {"position fen " + fourFields, "", {}, ""},
        {"position fen " + fourFields + " moves e2e4 e7e5", "", {"e2e4", "e7e5"}, ""},
        {std::string("position fen ") + BackRankFen, BackRankFen, {}, "a1a8"},
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/R6K w - -", "6k1/5ppp/8/8/8/8/5PPP/R6K w - -", {}, "a1a8"},
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/R6K b - - moves g8h8", "6k1/5ppp/8/8/8/8/5PPP/R6K b - -", {"g8h8"},
         "a1a8"},
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/R6K b - - 0 1 moves g8h8", "6k1/5ppp/8/8/8/8/5PPP/R6K b - - 0 1",
         {"g8h8"}, "a1a8"},
    };
    for (const Case& c : cases) {
        engine.send("position startpos moves d2d4 d7d5");
        engine.send(c.position);
        EXPECT_TRUE(linesBeforeReady().empty()) << c.position;
        EXPECT_EQ(currentFen(), fenAfter(c.fen, c.moves)) << c.position;
        if (*c.answer) {
            EXPECT_EQ(search("", "go depth 2"), c.answer) << c.position;
        }
    }
}

// A refused move keeps the moves before it, drops the rest, and one info
// string names it.
TEST_F(Protocol, RefusedMoveKeepsTheMovesBeforeIt) {
    const std::string scholar = std::string("position startpos moves ") + ScholarMoves;
    const std::vector<std::string> scholarMoves = splitTokens(ScholarMoves);
    struct Case {
        std::string position;
        std::vector<std::string> moves;  // from the start position
        const char* refused;
        const char* answer;  // "" when no search is asked for
    };
    const Case cases[] = {
        {"position startpos moves e2e4 e7e5 e1e3 g1f3", {"e2e4", "e7e5"}, "e1e3", ""},
        {"position startpos moves e2e4 e7e8q d2d4", {"e2e4"}, "e7e8q", ""},
        {"position startpos moves e2e5", {}, "e2e5", ""},
        {"position startpos moves g1f3 zz99 g8f6", {"g1f3"}, "zz99", ""},
        {"position startpos moves e2e4 e7e5 e1g1", {"e2e4", "e7e5"}, "e1g1", ""},
        {"position startpos moves e2e4 e2e4", {"e2e4"}, "e2e4", ""},
        {scholar + " e1e3 a7a6", scholarMoves, "e1e3", ScholarMate},
        {scholar + " h5f7q", scholarMoves, "h5f7q", ScholarMate},  // five characters that are no promotion
        {scholar + " zz99 a7a6", scholarMoves, "zz99", ScholarMate},
        // A word too short to be a move ends the list as an illegal move does.
        {"position startpos moves e2e4 e7e5 g1f3 xx b8c6", {"e2e4", "e7e5", "g1f3"}, "xx", ""},
        {"position startpos moves e2e4 x e7e5 abc", {"e2e4"}, "x", ""},
        {"position startpos moves e2e", {}, "e2e", ""},
        {scholar + " h5f a7a6", scholarMoves, "h5f", ScholarMate},
    };
    for (const Case& c : cases) {
        engine.send(c.position);
        const std::vector<std::string> lines = linesBeforeReady();
        ASSERT_EQ(lines.size(), 1u) << c.position;
        EXPECT_EQ(lines[0].rfind("info string ", 0), 0u) << c.position << ": " << lines[0];
        EXPECT_TRUE(hasWord(lines[0], c.refused)) << c.position << ": " << lines[0];
        EXPECT_EQ(currentFen(), fenAfter("", c.moves)) << c.position;
        if (*c.answer) {
            EXPECT_EQ(search("", "go depth 2"), c.answer) << c.position;
        }
    }
}

// A line that cannot be read leaves the position as it was, with one info
// string that says why.
TEST_F(Protocol, MalformedPositionKeepsThePreviousOne) {
    const char* lines[] = {
        "position",
        "position fen",
        "position startrek",
        "position foo",
        "position Startpos",
        "position startpos e2e4",
        "position startpos move e2e4",
        "position fen moves e2e4",
        "position fen garbage",
        "position fen 8/8/8/8 w - - 0 1",
        "position fen 8/8/8/8/8/8/8/8 w - - 0 1",                                 // no kings
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",  // no side to move
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1", // nine files
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 e2e4",
        "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 7 moves e2e4",
        "position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1",                         // king can be taken
        "position fen 4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1",
        "position fen 4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1 moves e2e3",  // and no move can mend that
        "position fen 4k3/8/8/8/8/8/8/4K3",                                       // no side to move
    };
    engine.send(std::string("position startpos moves ") + ScholarMoves);
    const std::string before = fenAfter("", splitTokens(ScholarMoves));
    for (const char* line : lines) {
        engine.send(line);
        const std::vector<std::string> out = linesBeforeReady();
        ASSERT_EQ(out.size(), 1u) << line;
        EXPECT_EQ(out[0].rfind("info string ", 0), 0u) << line << ": " << out[0];
        EXPECT_EQ(currentFen(), before) << "after " << line;
    }
    EXPECT_EQ(search("", "go depth 2"), ScholarMate);
}

TEST_F(Protocol, SetoptionNeverBreaksTheEngine) {
    const char* lines[] = {
        "setoption name Hash value 1",     "setoption name Hash value 0",    "setoption name Hash value -5",
        "setoption name Hash value abc",   "setoption name Hash value",      "setoption name Hash",
        "setoption",                       "setoption name hash value 2",    "setoption name HASH value 3",
        "setoption name Threads value 99999", "setoption name Clear Hash",   "setoption name Hash value 16",
    };
    // Threads 99999 is clamped to 1024: a thousand threads to start, each
    // with its own memory, which a small busy machine does not do at once.
    constexpr int64_t ThreadsReadyMs = 60000;
    for (const char* line : lines) {
        engine.send(line);
        linesBeforeReady(ThreadsReadyMs);
        EXPECT_TRUE(legalAfter("", {}, search("position startpos", "go depth 3"))) << line;
    }
}

TEST_F(Protocol, RefusedGoValuesAreReportedAndTheSearchStillAnswers) {
    struct Case {
        const char* go;
        bool refused;  // an "info string" must come before the answer
    };
    const Case cases[] = {
        {"go depth 2 nodes abc", true},    {"go depth 2 nodes 0", true},     {"go depth 2 nodes -5", true},
        {"go depth 2 mate 0", true},       {"go depth 2 mate -3", true},     {"go depth 2 movestogo -1", true},
        {"go depth 2 mate", true},         {"go nodes depth 2", true},       {"go movestogo 0 wtime 300 btime 300", true},
        {"go searchmoves zz 9 depth 2", false},  // the move texts are judged by the search
        {"go wtime 300 btime 300 movestogo 1", false},
    };
    for (const Case& c : cases) {
        engine.send("position startpos");
        engine.send(c.go);
        std::vector<std::string> seen;
        const std::string move = bestMove(AnswerMs, &seen);
        EXPECT_TRUE(legalAfter("", {}, move)) << c.go << ": " << move;
        if (c.refused) {
            EXPECT_TRUE(hasInfoString(seen)) << c.go;
        }
        EXPECT_TRUE(linesBeforeReady().empty()) << c.go;
    }
}

TEST_F(Protocol, InfiniteSearchWaitsForStop) {
    struct Case {
        std::string position;
        const char* answer;  // "" for any legal move
    };
    const Case cases[] = {
        {"position startpos", ""},
        {std::string("position fen ") + SingleReplyFen, "a1b2"},  // could stop at once by itself
        {std::string("position fen ") + BackRankFen, "a1a8"},     // mate found at once
    };
    for (const Case& c : cases) {
        engine.send(c.position);
        engine.send("go infinite");
        EXPECT_FALSE(anyStartsWith(engine.readFor(HoldMs), "bestmove")) << c.position;
        engine.send("stop");
        const std::string move = bestMove(PromptMs);
        if (*c.answer) {
            EXPECT_EQ(move, c.answer) << c.position;
        } else {
            EXPECT_TRUE(legalAfter("", {}, move)) << move;
        }
        EXPECT_TRUE(linesBeforeReady().empty()) << "a second answer after " << c.position;
    }
}

TEST_F(Protocol, IsreadyDuringASearchIsAnsweredAtOnce) {
    engine.send("position startpos");
    engine.send("go infinite");
    engine.send("isready");
    std::vector<std::string> seen;
    EXPECT_TRUE(engine.waitFor("readyok", PromptMs, &seen));
    EXPECT_FALSE(anyStartsWith(seen, "bestmove"));
    engine.send("stop");
    EXPECT_TRUE(legalAfter("", {}, bestMove(PromptMs)));
}

// Nothing after "quit" is read: the isready behind it gets no answer.
TEST_F(Protocol, QuitDuringASearchEndsTheProcess) {
    engine.send("position startpos");
    engine.send("go infinite");
    engine.readFor(HoldMs / 3);
    engine.sendRaw("quit\nisready\n");
    std::vector<std::string> seen;
    EXPECT_FALSE(engine.waitFor("readyok", PromptMs, &seen));
    EXPECT_LE(countStartingWith(seen, "bestmove"), 1u);
    expectCleanExit(PromptMs);
}

TEST_F(Protocol, HugeDepthsCanBeStopped) {
    for (const char* go : {"go depth 200", "go depth 99999", "go depth 2147483647"}) {
        engine.send("position startpos moves e2e4");
        engine.send(go);
        engine.readFor(HoldMs);
        engine.send("stop");
        const std::string move = bestMove(PromptMs);
        EXPECT_TRUE(legalAfter("", {"e2e4"}, move)) << go << ": " << move;
        EXPECT_TRUE(linesBeforeReady().empty()) << go;
    }
}

// Every answer must come within the mover's clock, however the budget
// formula and the increment would have it.
TEST_F(Protocol, AnswersWithinTheClock) {
    struct Case {
        const char* position;
        const char* go;
        int64_t clockMs;
    };
    // Quiet middlegames, where a search does not stop early by itself.
    const char* ruyLopez = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5";
    const char* queensGambit = "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 1";
    const Case cases[] = {
        {"position startpos", "go wtime 1000 winc 5000", 1000},
        {queensGambit, "go wtime 1000 winc 5000", 1000},
        {queensGambit, "go wtime 300 btime 300 winc 3000 binc 3000", 300},
        {ruyLopez, "go wtime 10000 btime 1000 winc 0 binc 5000", 1000},
        {"position startpos", "go wtime 50 btime 50", 50},
        {"position startpos moves e2e4", "go wtime 50 btime 50", 50},
        {"position startpos moves e2e4", "go wtime 60000 btime 300 winc 0 binc 2000", 300},
        {"position startpos", "go movetime 200", 200},
        // The last move before the clock is refilled may use most of it.
        {queensGambit, "go wtime 1000 btime 1000 movestogo 1", 1000},
        {queensGambit, "go wtime 300 btime 300 winc 3000 binc 3000 movestogo 1", 300},
        {ruyLopez, "go wtime 5000 btime 200 movestogo 2", 200},
    };
    for (const Case& c : cases) {
        engine.send(c.position);
        linesBeforeReady();
        engine.send(c.go);
        const std::string move = bestMove(c.clockMs + PipeAllowanceMs);
        EXPECT_FALSE(move.empty()) << c.go << " not answered within " << c.clockMs << " ms";
        if (move.empty()) bestMove();  // let a late answer out before the next case
        EXPECT_NE(move, "0000") << c.go;
    }
}

TEST_F(Protocol, MoveOverheadComesOffTheTimeForTheMove) {
    // 5000 ms of a 5.4 s move time, or of a 5.4 s clock with one move to go,
    // are left to the GUI: the answer comes long before the 5.4 s a search
    // without the overhead would take.
    engine.send("setoption name Move Overhead value 5000");
    for (const char* go : {"go movetime 5400", "go wtime 5400 btime 5400 movestogo 1"}) {
        engine.send("position startpos moves e2e4");
        linesBeforeReady();
        engine.send(go);
        const std::string move = bestMove(2500);
        EXPECT_FALSE(move.empty()) << go << " not answered within 2.5 s";
        if (move.empty()) bestMove();
        EXPECT_NE(move, "0000") << go;
    }
}

TEST_F(Protocol, LongLineIsOneCommand) {
    std::string line = "position startpos moves";
    while (line.size() < 100000)
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) line += std::string(" ") + m;
    line += std::string(" ") + ScholarMoves;
    engine.send(line);
    EXPECT_TRUE(linesBeforeReady().empty());
    EXPECT_EQ(search("", "go depth 2"), ScholarMate);
}

// Thousands of plies of distinct positions, far more than any table of
// game positions sized for normal games.
TEST_F(Protocol, LongGameHistory) {
    ensureEngineTables();
    std::mt19937 random(20261222);
    Position pos;
    setStartPosition(pos);
    std::string line = "position startpos moves";
    std::vector<std::string> played;
    for (int ply = 0; ply < 4000; ++ply) {
        Move moves[MaxMoves];
        const int32_t count = generateLegalMoves(pos, moves);
        ASSERT_GT(count, 0);
        // Prefer a move after which the game goes on.
        Move chosen = NoMove;
        for (int attempt = 0; attempt < 8 && chosen == NoMove; ++attempt) {
            const Move m = moves[random() % static_cast<uint32_t>(count)];
            UndoRecord undo;
            makeMove(pos, m, undo);
            Move replies[MaxMoves];
            const bool goesOn = generateLegalMoves(pos, replies) > 0;
            unmakeMove(pos, m, undo);
            if (goesOn) chosen = m;
        }
        if (chosen == NoMove) break;
        UndoRecord undo;
        makeMove(pos, chosen, undo);
        clearRepetitions(pos);
        played.push_back(moveToText(chosen));
        line += " " + played.back();
    }
    engine.send(line);
    EXPECT_TRUE(linesBeforeReady().empty());
    engine.send("go depth 4");
    const std::string move = bestMove();
    EXPECT_TRUE(legalAfter("", played, move)) << move << " after " << played.size() << " plies";
}

TEST_F(Protocol, QuitEndsWithCodeZero) {
    engine.sendRaw("quit\nisready\n");
    EXPECT_FALSE(engine.waitFor("readyok", AnswerMs)) << "a command after quit was answered";
    expectCleanExit(AnswerMs);
}

// The last line counts even without its line feed; then the input ends and
// so does the engine.
TEST_F(Protocol, EndOfInputEndsWithCodeZero) {
    engine.sendRaw("position startpos moves e2e4\nd");
    engine.closeInput();
    const auto fen = engine.waitFor("Fen: ", AnswerMs);
    ASSERT_TRUE(fen) << "the unterminated last line was not read";
    EXPECT_EQ(fen->substr(5), fenAfter("", {"e2e4"}));
    expectCleanExit(AnswerMs);
}

}  // namespace
}  // namespace quendrel::tooling
