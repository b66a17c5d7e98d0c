/*
 * Checks how a line input splits a byte stream into lines, using a real pipe. Each test writes to
 * one end with send and takes lines from the other with pollLine or readLine. Closing the writing
 * end stands for the end of input.
 */
#include "uci/input.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace quendrel {
namespace {

// Feeds a line input of its own through a pipe.
class PipeInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(fds), 0);
        setInputDescriptor(input, fds[0]);
    }
    void TearDown() override {
        closeWriter();
        close(fds[0]);
    }
    void send(const std::string& text) {
        ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Marking the descriptor -1 lets a test close early and TearDown call this again without
    // closing a reused number.
    void closeWriter() {
        if (fds[1] >= 0) close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
    LineInput input;
};

TEST_F(PipeInput, PollReturnsOnlyWholeLinesAndNeverBlocks) {
    std::string line;
    EXPECT_FALSE(pollLine(input, line));
    send("is");
    EXPECT_FALSE(pollLine(input, line));
    send("ready\nstop\ngo");
    ASSERT_TRUE(pollLine(input, line));
    EXPECT_EQ(line, "isready");
    ASSERT_TRUE(pollLine(input, line));
    EXPECT_EQ(line, "stop");
    // "go" has no line feed yet, so it is held back and later joined with " infinite".
    EXPECT_FALSE(pollLine(input, line));
    send(" infinite\r\n");
    ASSERT_TRUE(pollLine(input, line));
    EXPECT_EQ(line, "go infinite\r");
    EXPECT_FALSE(inputEnded(input));
}

TEST_F(PipeInput, LongLineComesWhole) {
    // Far longer than any fixed line buffer and than one read.
    std::string longLine = "position startpos moves";
    while (longLine.size() < 50000) longLine += " g1f3 g8f6 f3g1 f6g8";
    // Nothing reads until this write returns, so the roughly 50,000 bytes must fit the pipe's
    // buffer (65,536 by default on Linux).
    send(longLine + "\nisready\n");
    std::string line;
    ASSERT_TRUE(readLine(input, line));
    EXPECT_EQ(line, longLine);
    ASSERT_TRUE(readLine(input, line));
    EXPECT_EQ(line, "isready");
}

TEST_F(PipeInput, EndOfInputAfterTheLastLine) {
    send("uci\nquit");  // the last line has no line feed
    closeWriter();
    std::string line;
    ASSERT_TRUE(readLine(input, line));
    EXPECT_EQ(line, "uci");
    ASSERT_TRUE(pollLine(input, line));
    // Once the writer is closed, the unterminated rest counts as a line.
    EXPECT_EQ(line, "quit");
    EXPECT_TRUE(inputEnded(input));
    EXPECT_FALSE(readLine(input, line));
    EXPECT_FALSE(pollLine(input, line));
}

TEST_F(PipeInput, EmptyLinesAreLines) {
    send("\n\nisready\n");
    // Starting from "x" shows that an empty line overwrites the old text.
    std::string line = "x";
    ASSERT_TRUE(readLine(input, line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(pollLine(input, line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(readLine(input, line));
    EXPECT_EQ(line, "isready");
}

}  // namespace
}  // namespace quendrel
