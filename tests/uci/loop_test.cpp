#include <gtest/gtest.h>

#include <algorithm>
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
        uciLoop(*ctx);
        return testing::internal::GetCapturedStdout();
    }
    // Handles lines the way the loop does until the input has nothing left
    // that waits.
    std::string runCommand(const std::string& line) {
        ctx->pollInput = pollSearchInput;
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
    auto other = std::make_unique<EngineContext>();
    testing::internal::CaptureStdout();
    handleCommand(*other, positionLine);
    testing::internal::GetCapturedStdout();
    return toFen(other->position);
}

TEST_F(LoopTest, IdentifiesItselfAndAnswersOnlyKnownCommands) {
    send("UCI\n\tgo\n\n   \nucinewgame\nstop\nuci\n  isready  \nisready\r\nquit\nisready\n");
    EXPECT_EQ(runLoop(),
              "id name Quendrel v2.20 x64\n"
              "id author Tolvane\n"
              "option name Hash type spin default 32 min 1 max 8192\n"
              "option name Clear Hash type button\n"
              "option name Ponder type check default false\n"
              "option name Threads type spin default 1 min 1 max 1024\n"
              "option name MultiPV type spin default 1 min 1 max 256\n"
              "option name Move Overhead type spin default 0 min 0 max 5000\n"
              "option name UCI_Chess960 type check default false\n"
              "uciok\n"
              "readyok\n"
              "readyok\n");
}

TEST_F(LoopTest, EndOfInputEndsTheLoop) {
    send("position startpos moves e2e4");  // no line feed: still a line
    closeWriter();
    EXPECT_EQ(runLoop(), "");
    EXPECT_EQ(fen(), fenOf("position startpos moves e2e4"));
}

TEST_F(LoopTest, LongLineIsOneCommand) {
    std::string line = "position startpos moves";
    while (line.size() < 40000) line += " g1f3 g8f6 f3g1 f6g8";
    line += " e2e4";
    send(line + "\nquit\n");
    EXPECT_EQ(runLoop(), "");
    EXPECT_EQ(fen(), fenOf("position startpos moves e2e4"));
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

TEST_F(LoopTest, StopEndsAnInfiniteSearch) {
    send("stop\nisready\nposition startpos moves d2d4\n");
    const std::string out = runCommand("go infinite");
    EXPECT_EQ(out.substr(0, 8), "readyok\n");
    EXPECT_EQ(countOf(out, "bestmove "), 1u);
    EXPECT_EQ(out.rfind("bestmove "), out.rfind('\n', out.size() - 2) + 1) << out;  // the last line
    std::string line;
    ASSERT_TRUE(nextLine(line));
    EXPECT_EQ(line, "position startpos moves d2d4");
}

TEST_F(LoopTest, StopAfterAWaitingGoBelongsToIt) {
    // The first "stop" ends the running search; the second was sent after a
    // new "go" and must end that one, not be spent on the first.
    send("stop\nposition startpos moves e2e4\ngo infinite\nstop\n");
    std::string out = runCommand("go infinite");
    EXPECT_EQ(countOf(out, "bestmove "), 1u) << out;
    std::string line;
    ASSERT_TRUE(nextLine(line));
    EXPECT_EQ(line, "position startpos moves e2e4");
    runCommand(line);
    ASSERT_TRUE(nextLine(line));
    EXPECT_EQ(line, "go infinite");
    out = runCommand(line);
    EXPECT_EQ(countOf(out, "bestmove "), 1u) << out;
}

TEST_F(LoopTest, QuitDuringASearchEndsTheLoop) {
    send("go infinite\nquit\nisready\n");
    const std::string out = runLoop();
    EXPECT_EQ(countOf(out, "bestmove "), 1u) << out;
    EXPECT_EQ(countOf(out, "readyok"), 0u) << out;
    EXPECT_TRUE(quitRequested());
}

TEST_F(LoopTest, QuitAfterAQueuedSearchWaitsItsTurn) {
    // A script sends its commands at once: the quit belongs to the last
    // search, so the first one runs to its depth and every search answers.
    resetSession(false);
    send("position startpos\ngo depth 8\ngo depth 0\nposition fen 7k/8/8/8/8/8/1q6/K7 w - - 0 1\n"
         "go depth 3\nquit\n");
    const std::string out = runLoop();
    EXPECT_GE(countOf(out, "info depth 8 "), 1u) << out;
    EXPECT_EQ(countOf(out, "bestmove "), 3u) << out;
    EXPECT_NE(out.find("bestmove a1a1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("bestmove a1b2\n"), std::string::npos) << out;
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
