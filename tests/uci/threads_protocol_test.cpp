// The protocol with helper threads searching beside the main thread: the
// answers, the signals during a search and the limits must not change in
// kind with the thread count.

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/system.h"
#include "protocol_fixture.h"

namespace quendrel::tooling {
namespace {

constexpr int32_t ThreadCounts[] = {2, 3, 8};
class ThreadedProtocol : public Protocol {
protected:
    void useThreads(int32_t threads) {
        engine.send("setoption name Threads value " + std::to_string(threads));
        EXPECT_TRUE(linesBeforeReady().empty()) << threads << " threads";
    }
};

TEST_F(ThreadedProtocol, AnswersLikeOneThreadInForcedPositions) {
    struct Case {
        std::string position;
        const char* go;
        std::string answer;  // "" for any legal move after the start position
    };
    const Case cases[] = {
        {"position startpos", "go depth 7", ""},
        {std::string("position startpos moves ") + ScholarMoves, "go depth 5", ScholarMate},
        {std::string("position fen ") + BackRankFen, "go depth 6", "a1a8"},
        {std::string("position fen ") + SingleReplyFen, "go depth 6", "a1b2"},
        // No legal move: the answer names no move.
        {std::string("position fen ") + StalemateFen, "go depth 6", "0000"},
        {std::string("position fen ") + MatedFen, "go depth 6", "0000"},
        {"position startpos", "go movetime 200", ""},
    };
    for (const int32_t threads : ThreadCounts) {
        useThreads(threads);
        for (const Case& c : cases) {
            const std::string move = search(c.position, c.go);
            if (c.answer.empty()) {
                EXPECT_TRUE(legalAfter("", {}, move)) << threads << " threads, " << c.go << ": " << move;
            } else {
                EXPECT_EQ(move, c.answer) << threads << " threads, " << c.position;
            }
            EXPECT_TRUE(linesBeforeReady().empty()) << threads << " threads: a second answer after " << c.position;
        }
    }
}

// The answer is the deepest line any thread finished, which may be a
// helper's: the last line the GUI sees with a move to play (an upper bound
// names none) is the one answered, and no such line before it was deeper.
TEST_F(ThreadedProtocol, TheLastLineIsTheOneAnswered) {
    const std::string positions[] = {std::string("position fen ") + KiwipeteFen,
                                     "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6"};
    const char* goes[] = {"go movetime 150", "go wtime 4000 btime 4000 winc 40 binc 40"};
    for (const int32_t threads : ThreadCounts) {
        useThreads(threads);
        for (const std::string& position : positions) {
            for (const char* go : goes) {
                std::vector<std::string> seen;
                const std::string answer = runSearch(position, go, seen);
                ASSERT_FALSE(answer.empty()) << threads << " threads, " << go;
                std::string played;
                int32_t deepest = 0;
                int32_t playedDepth = 0;
                for (const std::string& line : iterationLines(seen)) {
                    if (hasWord(line, "upperbound")) continue;
                    const int32_t depth = std::stoi(field(line, "depth"));
                    deepest = std::max(deepest, depth);
                    played = field(line, "pv");
                    playedDepth = depth;
                }
                EXPECT_EQ(played, field(answer, "bestmove")) << threads << " threads, " << go << ": " << answer;
                EXPECT_EQ(playedDepth, deepest) << threads << " threads, " << go;
            }
        }
    }
}

TEST_F(ThreadedProtocol, StopIsreadyAndQuitDuringASearch) {
    for (const int32_t threads : ThreadCounts) {
        useThreads(threads);
        engine.send("position startpos moves e2e4");
        engine.send("go infinite");
        EXPECT_FALSE(anyStartsWith(engine.readFor(HoldMs), "bestmove")) << threads;
        engine.send("isready");
        std::vector<std::string> seen;
        EXPECT_TRUE(engine.waitFor("readyok", PromptMs, &seen)) << threads;
        EXPECT_FALSE(anyStartsWith(seen, "bestmove")) << threads;
        engine.send("stop");
        EXPECT_TRUE(legalAfter("", {"e2e4"}, bestMove(PromptMs))) << threads;
        EXPECT_TRUE(linesBeforeReady().empty()) << threads;
    }
    engine.send("go depth 99999");
    engine.readFor(HoldMs / 3);
    engine.send("quit");
    expectCleanExit(PromptMs);
}

// The limit counts the nodes of every thread: together they search it, and
// the last line's total is exactly the limit.
TEST_F(ThreadedProtocol, NodeLimitCountsEveryThread) {
    constexpr uint64_t Limit = 30000;
    for (const int32_t threads : ThreadCounts) {
        useThreads(threads);
        engine.send("position startpos moves d2d4");
        engine.send("go nodes " + std::to_string(Limit));
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.waitFor("bestmove", AnswerMs, &seen)) << threads;
        uint64_t lastNodes = 0;
        for (const std::string& line : seen)
            if (!field(line, "nodes").empty()) lastNodes = std::stoull(field(line, "nodes"));
        EXPECT_EQ(lastNodes, Limit) << threads;
        EXPECT_TRUE(legalAfter("", {"d2d4"}, field(seen.back(), "bestmove"))) << seen.back();
    }
}

TEST_F(ThreadedProtocol, BadThreadCountsAreReportedAndTheEngineStillAnswers) {
    // 99999 is clamped to 1024, which starts 1023 helpers: under a sanitizer
    // that takes many seconds and gigabytes, and the clamp is the same code.
#ifdef QUENDREL_SLOW_ENGINE
    const std::vector<const char*> values = {"0", "-3", "x", ""};
#else
    const std::vector<const char*> values = {"0", "-3", "99999", "x", ""};
#endif
    for (const char* value : values) {
        engine.send(std::string("setoption name Threads value ") + value);
        EXPECT_TRUE(hasInfoString(linesBeforeReady())) << value;
    }
    // "x" left the clamped count in place; the next value in range replaces
    // it, and the helpers beyond it are ended.
    useThreads(2);
    EXPECT_TRUE(legalAfter("", {}, search("position startpos", "go depth 6")));
}

// A change during a search waits for the search to answer, then holds for
// the next one.
TEST_F(ThreadedProtocol, ChangeDuringASearchTakesEffectAtTheNextGo) {
    useThreads(4);
    engine.send("position startpos");
    engine.send("go infinite");
    engine.readFor(HoldMs / 3);
    engine.send("setoption name Threads value 1");
    engine.send("stop");
    EXPECT_TRUE(legalAfter("", {}, bestMove(PromptMs)));
    EXPECT_TRUE(linesBeforeReady().empty());
    EXPECT_TRUE(legalAfter("", {}, search("position startpos", "go depth 6")));
    engine.send("setoption name Threads value 4");
    engine.send("setoption name Clear Hash");
    engine.send("ucinewgame");
    engine.send("setoption name Hash value 64");
    EXPECT_TRUE(linesBeforeReady().empty());
    EXPECT_TRUE(legalAfter("", {}, search("position startpos", "go depth 6")));
}

// ---- more threads than processors ----

// The engine of these tests runs on one processor (where the system lets a
// test choose): its threads then far outnumber the processors on any
// machine, and the tests beside them keep the other processors, which
// hundreds of busy threads would otherwise take from a test on a clock.
// The choice is made for the engine only: the test itself is set back.
class OneProcessorForTheEngine {
protected:
    OneProcessorForTheEngine() : saved(platform::pinToOneProcessor()) {}
    void releaseTheTest() { platform::restoreProcessors(saved); }
    // The processors the engine may run on, as far as the test knows.
    uint64_t engineProcessors() const {
        return !saved.empty() ? 1 : std::max(1u, std::thread::hardware_concurrency());
    }

private:
    std::vector<int32_t> saved;  // empty: not pinned
};

// Many more threads than processors, so that the main thread shares its
// processor with many helpers. An instrumented build starts and runs
// threads many times slower: it gets fewer.
#ifdef QUENDREL_SLOW_ENGINE
constexpr int32_t ManyThreads = 32;
constexpr int32_t MostThreads = 64;
#else
constexpr int32_t ManyThreads = 128;
constexpr int32_t MostThreads = 256;
#endif
// Starting and ending hundreds of threads, each with its context, is slow
// work on one processor; a sanitizer's build is slower still.
constexpr int64_t ThreadsReadyMs = 60000;
// No processor searches this many nodes per millisecond (a fast one manages
// a few thousand): the bound of a speed that the clock could not account for.
constexpr uint64_t GenerousNodesPerMsPerProcessor = 50000;

// The base classes are built in order: the engine is started pinned.
class ThreadedBeyondProcessors : protected OneProcessorForTheEngine, public ThreadedProtocol {
protected:
    ThreadedBeyondProcessors() { releaseTheTest(); }

    // A system that refuses some of the threads gets a search with fewer,
    // which is tested all the same.
    void useManyThreads(int32_t threads) {
        engine.send("setoption name Threads value " + std::to_string(threads));
        engine.send("isready");
        ASSERT_TRUE(engine.waitFor("readyok", ThreadsReadyMs)) << threads << " threads";
    }
};

// The number after word in the line; 0 when there is none.
uint64_t numberField(const std::string& line, const std::string& word) {
    const std::string text = field(line, word);
    return text.empty() ? 0 : std::stoull(text);
}

// The clock starts when "go" is read: the nodes the helpers searched while
// the main thread waited for its turn are counted in a time that includes
// that wait, so no line claims more speed than the processors have.
TEST_F(ThreadedBeyondProcessors, InfoLinesCountTimeFromGo) {
    ASSERT_NO_FATAL_FAILURE(useManyThreads(ManyThreads));
    const uint64_t processors = engineProcessors();
    for (int32_t search = 0; search < 3; ++search) {
        engine.send("position startpos");
        engine.send("go movetime 300");
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.waitFor("bestmove", AnswerMs, &seen)) << "search " << search;
        int32_t lines = 0;
        for (const std::string& line : seen) {
            if (line.rfind("info depth", 0) != 0 || line.find(" nodes ") == std::string::npos) continue;
            ++lines;
            const uint64_t ms = std::max<uint64_t>(numberField(line, "time"), 1);
            if (numberField(line, "nodes") > GenerousNodesPerMsPerProcessor * processors * ms) {
                ADD_FAILURE() << "more nodes than " << processors << " processors can search in the time: " << line;
                break;
            }
        }
        EXPECT_GT(lines, 0) << "search " << search;
    }
}

// A "stop" right behind the "go" is read however little of the processors
// the main thread gets, and whatever limits the search has.
TEST_F(ThreadedBeyondProcessors, StopRightAfterGoIsAnswered) {
    ASSERT_NO_FATAL_FAILURE(useManyThreads(MostThreads));
    for (const char* go : {"go mate 2147483647", "go infinite", "go depth 120", "go nodes 9000000000000",
                           "go movetime 600000", "go wtime 600000 btime 600000"}) {
        engine.send("position startpos moves e2e4");
        engine.send(go);
        engine.send("stop");
        EXPECT_TRUE(legalAfter("", {"e2e4"}, bestMove(AnswerMs))) << go;
        EXPECT_TRUE(linesBeforeReady().empty()) << go;
    }
}

TEST_F(ThreadedBeyondProcessors, QuitDuringASearchEndsTheEngine) {
    ASSERT_NO_FATAL_FAILURE(useManyThreads(MostThreads));
    engine.send("position startpos");
    engine.send("go infinite");
    engine.readFor(HoldMs);
    engine.send("quit");
    expectCleanExit(AnswerMs);
}

// The helpers are started or ended by setoption, before readyok: the next
// search runs with them, and runs to its clock.
TEST_F(ThreadedBeyondProcessors, ThreadsChangeThenIsreadyThenGo) {
    for (const int32_t threads : {ManyThreads, 2, ManyThreads, 1, 3}) {
        ASSERT_NO_FATAL_FAILURE(useManyThreads(threads));
        for (const char* go : {"go depth 6", "go movetime 200"}) {
            EXPECT_TRUE(legalAfter("", {}, search("position startpos", go))) << threads << " threads, " << go;
            EXPECT_TRUE(linesBeforeReady().empty()) << threads << " threads, " << go;
        }
    }
}

// Under an address-space limit the system refuses most of 1024 threads: the
// engine says once how many it got and searches with those.
TEST(ThreadedProtocolShortfall, SearchesWithTheThreadsItGot) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
#endif
    if (engineCommand().size() != 1) GTEST_SKIP() << "runs the built engine only";
    UciProcess engine({"/bin/sh", "-c", std::string("ulimit -v 1200000 && exec ") + QUENDREL_BINARY});
    ASSERT_TRUE(engine.started()) << engine.startError();
    engine.send("setoption name Threads value 1024");
    engine.send("position startpos");
    for (int32_t search = 0; search < 2; ++search) {
        engine.send("go depth 6");
        std::vector<std::string> seen;
        const auto answer = engine.waitFor("bestmove", AnswerMs, &seen);
        ASSERT_TRUE(answer) << "no answer to search " << search;
        EXPECT_TRUE(legalAfter("", {}, field(*answer, "bestmove"))) << *answer;
        EXPECT_EQ(anyStartsWith(seen, "info string only "), search == 0) << "search " << search;
    }
}

}  // namespace
}  // namespace quendrel::tooling
