// "quendrel eval" through the built binary: FEN lines in, one result line
// out for each, errors reported in line and the run carried on.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Lines are kept without their newline; exitCode stays -1 if the tool could not be started or did
// not exit normally.
struct ToolRun {
    std::vector<std::string> lines;
    int exitCode;
};

ToolRun runEvalTool(const std::string& input) {
    // A file of its own: ctest runs the cases of this binary side by side.
    std::string path = ::testing::TempDir() + "quendrel_eval_input_XXXXXX";
    // mkstemp creates the file and writes the chosen name over the six X's in place, hence the
    // writable path.data(). The descriptor is not needed, as the stream below opens the file by
    // name.
    const int fd = mkstemp(path.data());
    if (fd < 0) return {{}, -1};
    close(fd);
    {
        // The inner block closes, and so flushes, the stream before the tool reads the file;
        // binary mode keeps "\r\n" as given.
        std::ofstream out(path, std::ios::binary);
        out << input;
    }
    const std::string command = std::string("\"") + QUENDREL_BINARY + "\" eval < \"" + path + "\"";
    ToolRun run{{}, -1};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string current;
    for (int ch = std::fgetc(pipe); ch != EOF; ch = std::fgetc(pipe)) {
        if (ch == '\n') {
            run.lines.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(ch);
        }
    }
    // Output that ends without a newline still counts as a line.
    if (!current.empty()) run.lines.push_back(current);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::remove(path.c_str());
    return run;
}

TEST(EvalTool, OneLinePerPositionAndErrorsInLine) {
    // Six input lines give five results, because the blank one is skipped without an answer. One
    // line ends in "\r\n" and the last has no newline at all; both must still be read.
    const ToolRun run = runEvalTool(
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
        "\n"
        "this is not a position\n"
        "4k3/4q3/8/8/8/8/8/4K3 w - - 0 1\r\n"
        "4k3/4q3/8/8/8/8/8/4K3 b - - 0 1\n"
        "8/8/4k3/P7/8/8/8/7K w - - 0 1");
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[0], "30 0 12 0");
    EXPECT_EQ(run.lines[1].rfind("error: ", 0), 0u) << run.lines[1];
    EXPECT_GT(run.lines[1].size(), std::string("error: ").size()) << "the reason is given";
    // The same board with the other side to move gives the opposite score, so the first number is
    // seen from the side to move.
    EXPECT_EQ(run.lines[2], "-10117 1 0 0");
    EXPECT_EQ(run.lines[3], "10117 0 4 1");
    EXPECT_EQ(run.lines[4], "7501 0 0 0");
    EXPECT_EQ(run.exitCode, 0);
}

TEST(EvalTool, EmptyInputEndsCleanly) {
    const ToolRun run = runEvalTool("");
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
