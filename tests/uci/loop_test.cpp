#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "command_fixture.h"
#include "uci/input.h"

namespace quendrel {
namespace {

// A hang fails the test instead of blocking the suite.
constexpr unsigned DeadlineSeconds = 120;

// The command loop fed through a pipe, as a GUI feeds the engine.
class LoopTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        ASSERT_EQ(pipe(fds), 0);
        setInputDescriptor(fds[0]);
        alarm(DeadlineSeconds);
    }
    void TearDown() override {
        alarm(0);
        closeWriter();
        close(fds[0]);
        setInputDescriptor(0);
    }
    void send(const std::string& text) {
        ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeWriter() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
    std::string runLoop() {
        testing::internal::CaptureStdout();
        uciLoop(*engine);
        return testing::internal::GetCapturedStdout();
    }
    // Handles lines the way the loop does until the input has nothing left
    // that waits.
    std::string runCommand(const std::string& line) {
        listenToInput(*engine);
        return run(line);
    }
    int fds[2] = {-1, -1};
};

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string fenOf(const std::string& positionLine) {
    auto other = std::make_unique<Engine>();
    resetEngine(*other, true);
    testing::internal::CaptureStdout();
    handleCommand(*other, positionLine);
    testing::internal::GetCapturedStdout();
    return toFen(other->position);
}

TEST_F(LoopTest, InfiniteSearchHoldsItsAnswerUntilStop) {
    // One legal reply (the king must take the checking queen): the search
    // ends at once by itself, yet "bestmove" waits for "stop". Meanwhile
    // "isready" is answered and the "position" line waits its turn.
    send("position fen 7k/8/8/8/8/8/1q6/K7 w - - 0 1\ngo infinite\nisready\n"
         "position startpos moves e2e4\nstop\nisready\n");
    closeWriter();
    const std::string out = runLoop();
    EXPECT_EQ(out, "readyok\nbestmove a1b2\nreadyok\n");
    EXPECT_EQ(fen(), fenOf("position startpos moves e2e4"));
}

TEST_F(LoopTest, StopEndsAnInfiniteSearchAndTheLinesAfterItWait) {
    // The "isready" after the "stop" is answered after the "bestmove": it is
    // the loop's next command, not the search's.
    send("stop\nisready\nposition startpos moves d2d4\n");
    const std::string out = runCommand("go infinite");
    EXPECT_EQ(countOf(out, "bestmove "), 1u) << out;
    EXPECT_EQ(countOf(out, "readyok"), 0u) << out;
    std::string line;
    ASSERT_TRUE(nextLine(engine->session, line));
    EXPECT_EQ(line, "isready");
    ASSERT_TRUE(nextLine(engine->session, line));
    EXPECT_EQ(line, "position startpos moves d2d4");
}

TEST_F(LoopTest, StopAfterAWaitingGoBelongsToIt) {
    // The first "stop" ends the running search; the second was sent after a
    // new "go" and must end that one, not be spent on the first.
    send("stop\nposition startpos moves e2e4\ngo infinite\nstop\n");
    std::string out = runCommand("go infinite");
    EXPECT_EQ(countOf(out, "bestmove "), 1u) << out;
    std::string line;
    ASSERT_TRUE(nextLine(engine->session, line));
    EXPECT_EQ(line, "position startpos moves e2e4");
    runCommand(line);
    ASSERT_TRUE(nextLine(engine->session, line));
    EXPECT_EQ(line, "go infinite");
    out = runCommand(line);
    EXPECT_EQ(countOf(out, "bestmove "), 1u) << out;
}

TEST_F(LoopTest, QuitEndsEverySearchWhateverWaits) {
    // A quit sent behind queued searches ends the running one at once, long
    // before its depth, and the queued ones never run; the other commands
    // before the quit still do, and nothing after it is read.
    engine->session.silent = false;
    send("position startpos\ngo depth 30\ngo depth 0\nposition fen 7k/8/8/8/8/8/1q6/K7 w - - 0 1\n"
         "go depth 3\nisready\nquit\nposition startpos\nisready\n");
    const std::string out = runLoop();
    EXPECT_EQ(countOf(out, "info depth 30 "), 0u) << out;
    EXPECT_EQ(countOf(out, "bestmove "), 1u) << out;
    EXPECT_EQ(out.find("bestmove 0000"), std::string::npos) << out;
    EXPECT_EQ(countOf(out, "readyok"), 1u) << out;
    EXPECT_GT(out.find("readyok"), out.find("bestmove ")) << out;
    EXPECT_EQ(fen(), fenOf("position fen 7k/8/8/8/8/8/1q6/K7 w - - 0 1"));
    EXPECT_TRUE(engine->session.quitRequested);
}

TEST_F(LoopTest, PerftsBeforeQuitRunToTheirCounts) {
    // A quit read during a perft leaves it to finish, and the perfts queued
    // behind it count in the positions the lines before them set up.
    send("position startpos\ngo perft 4\nposition startpos moves e2e4\ngo perft 3\nquit\ngo perft 1\n");
    const std::string out = runLoop();
    EXPECT_EQ(countOf(out, "Nodes searched: "), 2u) << out;
    EXPECT_NE(out.find("Nodes searched: 197281\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Nodes searched: 13160\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("partial"), std::string::npos) << out;
}

TEST_F(LoopTest, ClosedInputEndsAnInfiniteSearch) {
    send("go infinite\n");
    closeWriter();
    const std::string out = runLoop();
    EXPECT_EQ(countOf(out, "bestmove "), 1u) << out;
}

TEST_F(LoopTest, PonderhitReleasesAPonderSearch) {
    send("position fen 7k/8/8/8/8/8/1q6/K7 w - - 0 1\ngo ponder wtime 1000 btime 1000\nponderhit\nisready\n");
    closeWriter();
    EXPECT_EQ(runLoop(), "bestmove a1b2\nreadyok\n");
}

}  // namespace
}  // namespace quendrel
