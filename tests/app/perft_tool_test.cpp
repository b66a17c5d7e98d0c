// "quendrel perft DEPTH [FEN fields...]" through the built binary: the
// per-move lines in legal-list order, the total, and exit status 2 with one
// line on stderr for input it cannot use.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Arguments are passed through the shell, so a FEN given unquoted arrives as
// separate words, as it does when typed.
ToolRun runPerft(const std::string& arguments) {
    // ctest runs tests in parallel processes: one file per process.
    const std::string errPath =
        ::testing::TempDir() + "quendrel_perft_stderr_" + std::to_string(getpid()) + ".txt";
    const std::string command = std::string(QUENDREL_BINARY) + " perft " + arguments + " 2>" + errPath;
    ToolRun run{-1, "", ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = readFile(errPath);
    std::remove(errPath.c_str());
    return run;
}

TEST(PerftTool, StartPositionDepthOne) {
    const ToolRun run = runPerft("1");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "a2a3: 1\nb2b3: 1\nc2c3: 1\nd2d3: 1\ne2e3: 1\nf2f3: 1\ng2g3: 1\nh2h3: 1\n"
              "a2a4: 1\nb2b4: 1\nc2c4: 1\nd2d4: 1\ne2e4: 1\nf2f4: 1\ng2g4: 1\nh2h4: 1\n"
              "b1a3: 1\nb1c3: 1\ng1f3: 1\ng1h3: 1\n\nNodes searched: 20\n");
}

TEST(PerftTool, FenFromSeparateWordsAndPromotionText) {
    // Promotions are written with lower-case letters, as UCI does; captures first.
    const ToolRun run = runPerft("2 r3k3/1P6/8/8/8/8/8/7K w - - 0 1");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("b7a8q: ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\nb7b8n: "), std::string::npos) << run.out;
    const ToolRun kiwipete = runPerft("3 r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    EXPECT_EQ(kiwipete.status, 0) << kiwipete.err;
    EXPECT_NE(kiwipete.out.find("\n\nNodes searched: 97862\n"), std::string::npos) << kiwipete.out;
    EXPECT_NE(kiwipete.out.find("e1g1: "), std::string::npos);
}

TEST(PerftTool, DepthZeroCountsTheRoot) {
    const ToolRun run = runPerft("0");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "\nNodes searched: 1\n");
}

TEST(PerftTool, BadInputExitsWithStatusTwo) {
    const char* arguments[] = {
        "",                                                     // no depth
        "x",                                                    // not a number
        "-1",                                                   // negative
        "3x",                                                   // trailing junk
        "99",                                                   // absurdly deep
        "99999999999999999999",                                 // overflow
        "2 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNZ w KQkq - 0 1",  // unknown piece letter
        "2 8/8/8/8/8/8/8/8 w - - 0 1",                          // no kings
        "2 nonsense",                                           // not a FEN at all
        "1 4k3/8/8/8/8/8/8/4K2r b - - 0 1",                     // black to move can take the white king
    };
    for (const char* a : arguments) {
        const ToolRun run = runPerft(a);
        EXPECT_EQ(run.status, 2) << "'" << a << "'";
        EXPECT_EQ(run.out, "") << "'" << a << "'";
        EXPECT_FALSE(run.err.empty()) << "'" << a << "'";
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line expected for '" << a << "': " << run.err;
    }
}

}  // namespace
