// The child-process driver, against small shell programs that misbehave in
// known ways and against a real UCI engine when one is installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "lib/uci_process.h"

namespace quendrel::tooling {
namespace {

constexpr const char* StockfishPath = "/usr/games/stockfish";
// For waits that are expected to run out, so it adds directly to the test time.
constexpr int64_t ShortWaitMs = 200;
// For answers that are expected to come: the wait ends with the answer, so the full time passes
// only when something is wrong.
constexpr int64_t AnswerWaitMs = 5000;

std::vector<std::string> shell(const std::string& script) { return {"/bin/sh", "-c", script}; }

TEST(SplitCommandLine, WordsAndQuotes) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // Spaces and tabs both separate, and runs of them count as one. Quotes keep spaces inside a
    // word and can make an empty one, while blank text gives no words at all.
    const Case cases[] = {
        {"", {}},
        {"  /usr/games/stockfish  ", {"/usr/games/stockfish"}},
        {"engine\t-a  b", {"engine", "-a", "b"}},
        {"\"/path with space/engine\" x", {"/path with space/engine", "x"}},
        {"a \"\" b", {"a", "", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.text), c.words) << c.text;
}

TEST(UciProcess, EchoesLinesInOrder) {
    UciProcess child(std::vector<std::string>{"/bin/cat"});
    ASSERT_TRUE(child.started()) << child.startError();
    ASSERT_TRUE(child.send("first"));
    // One write ends in the middle of a line and the next completes it: the reader must split on
    // newlines, not on writes, and give "third" whole.
    ASSERT_TRUE(child.sendRaw("second\nthi"));
    ASSERT_TRUE(child.sendRaw("rd\n"));
    std::string line;
    for (const char* expected : {"first", "second", "third"}) {
        ASSERT_EQ(child.readLine(line, AnswerWaitMs), ReadStatus::Line);
        EXPECT_EQ(line, expected);
    }
    // cat ends only at the end of its input. Without this the next read would time out instead of
    // reporting Closed.
    child.closeInput();
    EXPECT_EQ(child.readLine(line, AnswerWaitMs), ReadStatus::Closed);
    const auto status = child.waitExit(AnswerWaitMs);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

TEST(UciProcess, SilentChildTimesOutInsteadOfBlocking) {
    UciProcess child(shell("sleep 30"));
    ASSERT_TRUE(child.started());
    std::string line;
    // The child stays alive with its output open, so a read that finds nothing is a Timeout, not
    // Closed.
    EXPECT_EQ(child.readLine(line, ShortWaitMs), ReadStatus::Timeout);
    EXPECT_FALSE(child.waitFor("bestmove", ShortWaitMs));
    EXPECT_FALSE(child.waitExit(ShortWaitMs));
    child.kill();
    // A wait of 0 leaves no time to spare: the child's end must be known as soon as kill returns.
    const auto status = child.waitExit(0);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGKILL);
}

TEST(UciProcess, WaitForCollectsEveryLineUpToTheMatch) {
    // The doubled backslashes leave \n for printf to turn into newlines. The sleep keeps the
    // output open, so what follows the match is read from a living child.
    UciProcess child(shell("printf 'info a\\ninfo b\\nbestmove e2e4\\nlater\\n'; sleep 30"));
    std::vector<std::string> seen;
    const auto found = child.waitFor("bestmove", AnswerWaitMs, &seen);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, "bestmove e2e4");
    // The matching line is collected too, as the last one. "later" may have arrived in the same
    // read, yet must be kept for the next call.
    EXPECT_EQ(seen, (std::vector<std::string>{"info a", "info b", "bestmove e2e4"}));
    EXPECT_EQ(child.readFor(ShortWaitMs), std::vector<std::string>{"later"});
}

TEST(UciProcess, ReportsHowTheChildEnded) {
    struct Case {
        const char* script;
        bool exited;
        int32_t code;
        int32_t signal;
    };
    // A normal exit gives its code and signal 0; a death by signal gives code -1 and the signal's
    // number. $$ is the shell's own process id, so the shell kills itself.
    const Case cases[] = {
        {"exit 0", true, 0, 0},
        {"exit 3", true, 3, 0},
        {"kill -SEGV $$", false, -1, SIGSEGV},
        {"kill -ABRT $$", false, -1, SIGABRT},
    };
    for (const Case& c : cases) {
        UciProcess child(shell(c.script));
        const auto status = child.waitExit(AnswerWaitMs);
        ASSERT_TRUE(status) << c.script;
        EXPECT_EQ(status->exited, c.exited) << c.script;
        EXPECT_EQ(status->code, c.code) << c.script;
        EXPECT_EQ(status->signal, c.signal) << c.script;
    }
}

TEST(UciProcess, LastLineWithoutNewlineThenClosed) {
    UciProcess child(shell("printf 'bestmove e2e4'"));
    std::string line;
    // The end of the output completes the unfinished line; only the read after it reports Closed.
    ASSERT_EQ(child.readLine(line, AnswerWaitMs), ReadStatus::Line);
    EXPECT_EQ(line, "bestmove e2e4");
    EXPECT_EQ(child.readLine(line, AnswerWaitMs), ReadStatus::Closed);
}

// Writing to an engine that has died must fail the write, not raise SIGPIPE
// in the test runner.
TEST(UciProcess, WriteToDeadChildFails) {
    UciProcess child(shell("exit 0"));
    // The child must be gone before the first write, or the pipe could still have a reader.
    ASSERT_TRUE(child.waitExit(AnswerWaitMs));
    const std::string block(1 << 16, 'x');
    bool ok = true;
    // Stops at the first failed write. At most 8 blocks of 65536 bytes are tried, 512 KiB in all,
    // so one write taken into a buffer does not decide the test.
    for (int i = 0; i < 8 && ok; ++i) ok = child.sendRaw(block);
    EXPECT_FALSE(ok);
}

// A program that cannot be started leaves an object that can still be used: sends fail, reads
// report Closed at once instead of timing out, and both the start and the session give a reason.
TEST(UciProcess, MissingProgramDoesNotStart) {
    UciProcess child(std::vector<std::string>{"/nonexistent/engine"});
    EXPECT_FALSE(child.started());
    EXPECT_FALSE(child.startError().empty());
    EXPECT_FALSE(child.send("uci"));
    std::string line;
    EXPECT_EQ(child.readLine(line, ShortWaitMs), ReadStatus::Closed);
    std::string error;
    EXPECT_FALSE(startUciSession(child, {}, ShortWaitMs, &error));
    EXPECT_FALSE(error.empty());
}

TEST(UciProcess, SessionFailsWhenTheEngineNeverAnswers) {
    UciProcess child(shell("sleep 30"));
    std::string error;
    EXPECT_FALSE(startUciSession(child, {}, ShortWaitMs, &error));
    // The message must name the reply that was awaited, here the one to "uci".
    EXPECT_NE(error.find("uciok"), std::string::npos);
}

TEST(UciProcess, DrivesARealEngine) {
    // Skips rather than fails where the engine is not installed, since the shell programs above
    // cover the driver without it.
    if (access(StockfishPath, X_OK) != 0) GTEST_SKIP() << "no engine at " << StockfishPath;
    UciProcess engine(StockfishPath);
    std::string error;
    ASSERT_TRUE(startUciSession(engine, {"Hash=16", "UCI_LimitStrength=true", "UCI_Elo=1350"}, AnswerWaitMs, &error)) << error;
    ASSERT_TRUE(engine.send("position startpos moves e2e4"));
    ASSERT_TRUE(engine.send("go depth 3"));
    std::vector<std::string> seen;
    const auto best = engine.waitFor("bestmove ", AnswerWaitMs, &seen);
    ASSERT_TRUE(best);
    // seen includes the bestmove line itself, so more than one entry means that at least one line
    // came before it.
    EXPECT_GT(seen.size(), 1u);  // progress lines come first
    ASSERT_TRUE(engine.send("quit"));
    const auto status = engine.waitExit(AnswerWaitMs);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

}  // namespace
}  // namespace quendrel::tooling
