// The protocol with helper threads searching beside the main thread: the
// answers, the signals during a search and the limits must not change in
// kind with the thread count.

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "protocol_fixture.h"

namespace quendrel::tooling {
namespace {

constexpr int32_t ThreadCounts[] = {2, 3, 8};
// Far more threads than cores, as GUIs offer the option up to its maximum.
// An instrumented build (sanitizers, the position checked after every move)
// pays many times more for each thread it starts, runs and ends.
#if defined(QUENDREL_SLOW_ENGINE) || defined(__SANITIZE_THREAD__)
constexpr int32_t ManyThreadCounts[] = {64};
#else
constexpr int32_t ManyThreadCounts[] = {64, 256};
#endif
// Starting, stopping and ending that many threads on a small machine or
// under a sanitizer takes a while; a lost signal takes for ever.
constexpr int64_t ManyThreadsAnswerMs = 15000;

// The cores this process (and the engine it starts) may run on.
uint64_t usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<uint64_t>(CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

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
        {std::string("position fen ") + StalemateFen, "go depth 6", "a1a1"},
        {std::string("position fen ") + MatedFen, "go depth 6", "a1a1"},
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

// The limit counts the nodes of every thread: the last line's total never
// passes it.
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
        EXPECT_GT(lastNodes, 0u) << threads;
        EXPECT_LE(lastNodes, Limit) << threads;
        EXPECT_TRUE(legalAfter("", {"d2d4"}, field(seen.back(), "bestmove"))) << seen.back();
    }
}

TEST_F(ThreadedProtocol, BadThreadCountsAreReportedAndTheEngineStillAnswers) {
    for (const char* value : {"0", "-3", "99999", "x", ""}) {
        engine.send(std::string("setoption name Threads value ") + value);
        EXPECT_TRUE(hasInfoString(linesBeforeReady())) << value;
    }
    // 99999 was clamped to 1024 and "x" then left it there; the next value
    // in range replaces it before any thread has been started.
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

// With far more threads than cores a search still answers, a "stop" sent
// right behind its "go" still ends it, and "quit" still ends the process.
TEST_F(ThreadedProtocol, ManyThreadsAnswerStopAndQuit) {
    for (const int32_t threads : ManyThreadCounts) {
        useThreads(threads);
        engine.send("position startpos");
        engine.send("go movetime 200");
        EXPECT_TRUE(legalAfter("", {}, bestMove(ManyThreadsAnswerMs)))
            << threads << " threads, go movetime 200";
        for (int32_t round = 0; round < 3; ++round) {
            engine.sendRaw("go mate 2147483647\nstop\n");
            const std::string move = bestMove(ManyThreadsAnswerMs);
            EXPECT_TRUE(legalAfter("", {}, move)) << threads << " threads: the stop right after go was lost";
            if (move.empty()) {
                engine.send("stop");
                bestMove();
            }
            EXPECT_TRUE(linesBeforeReady().empty()) << threads << " threads";
        }
    }
    engine.send("go infinite");
    engine.readFor(HoldMs / 3);
    engine.send("quit");
    expectCleanExit(ManyThreadsAnswerMs);
}

// The clock starts when "go" is read, and no helper searches before it: no
// line may claim more nodes than the cores could have searched in the time
// it gives.
TEST_F(ThreadedProtocol, DISABLED_ManyThreadsTimeTheSearchFromTheGo) {
    // Ten million nodes a second on each core: several times what one
    // core searches.
    constexpr uint64_t NodesPerCoreMs = 10000;
    const uint64_t cores = usableCores();
    for (const int32_t threads : ManyThreadCounts) {
        useThreads(threads);
        std::vector<std::string> seen;
        ASSERT_FALSE(runSearch("position startpos", "go movetime 200", seen, ManyThreadsAnswerMs).empty())
            << threads;
        std::string implausible;
        for (const std::string& line : seen) {
            if (field(line, "nodes").empty() || field(line, "time").empty()) continue;
            const uint64_t nodes = std::stoull(field(line, "nodes"));
            const uint64_t timeMs = std::stoull(field(line, "time"));
            const std::string nps = field(line, "nps");
            if (nodes > (timeMs + 1) * cores * NodesPerCoreMs ||
                (!nps.empty() && std::stoull(nps) > 2 * cores * NodesPerCoreMs * 1000)) {
                implausible = line;
                break;
            }
        }
        EXPECT_EQ(implausible, "") << threads << " threads on " << cores << " cores";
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
