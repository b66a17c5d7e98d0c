/*
 * Drives the bench tool in process with argument lists built as a shell would pass them, and calls
 * benchPosition directly to compare node counts. Refused arguments must give status 2 and some
 * text on stderr. An accepted run returns 0 and ends its output with one line that can be split
 * into words. Each gtest capture is read back before the next begins, since a stream can be
 * captured only once at a time.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/tools.h"
#include "search/bench.h"
#include "search/search_test_util.h"
#include "search/threads.h"

namespace quendrel {
namespace {

// The pointers in argv point into the strings of args, so both leading words go in before the
// loop; a later insert would move the strings. No null pointer ends argv, so argc alone bounds it:
// {"2"} gives argc 3.
int runBench(std::vector<std::string> args) {
    args.insert(args.begin(), {"quendrel", "bench"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return runBenchTool(static_cast<int>(argv.size()), argv.data());
}

TEST(Bench, BadDepthIsRefused) {
    for (const char* depth : {"0", "-2", "x", "3x", "", "1000"}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(runBench({depth}), 2) << depth;
        EXPECT_NE(::testing::internal::GetCapturedStderr(), "") << depth;
    }
}

// Threads 1..1024 and Hash 1..8192 MB after the depth, then a tablebase
// path; nothing more.
TEST(Bench, BadThreadsHashOrExtraArgumentsAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"2", "0"}, {"2", "x"}, {"2", "1025"}, {"2", "1", "0"}, {"2", "1", "9000"}, {"2", "1", "32", "/tables", "5"},
    };
    for (const auto& args : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(runBench(args), 2) << ::testing::PrintToString(args);
        EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    }
}

// The node total is the search's signature: every position starts from
// cleared tables, so a second run must count exactly the same nodes.
TEST(Bench, SameTotalEveryRun) {
    // Pool and context outlive both passes, so anything the first leaves behind would show in the
    // second total.
    ThreadPool pool;
    auto ctx = std::make_unique<testing::TestContext>();
    uint64_t totals[2] = {0, 0};
    for (uint64_t& total : totals) {
        for (int32_t i = 0; i < BenchPositionCount; ++i) {
            const BenchResult r = benchPosition(pool, *ctx, benchPositions[i], 3);
            ASSERT_TRUE(r.loaded) << benchPositions[i];
            EXPECT_NE(r.bestMove, NoMove) << benchPositions[i];
            total += r.nodes;
        }
    }
    EXPECT_EQ(totals[0], totals[1]);
}

TEST(Bench, LastLineIsTotalAndSpeed) {
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(runBench({"2"}), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(out.empty());
    // Starting at size - 2 steps over the final newline: in "a\nb\n" the search finds index 1 and
    // last becomes "b\n".
    const size_t start = out.find_last_of('\n', out.size() - 2);
    const std::string last = out.substr(start == std::string::npos ? 0 : start + 1);
    std::istringstream words(last);
    uint64_t nodes = 0, nps = 0;
    std::string nodesWord, npsWord, rest;
    words >> nodes >> nodesWord >> nps >> npsWord;
    EXPECT_GT(nodes, 0u) << last;
    EXPECT_EQ(nodesWord, "nodes") << last;
    EXPECT_EQ(npsWord, "nps") << last;
    EXPECT_FALSE(words >> rest) << last;
    EXPECT_EQ(last.back(), '\n');
}

}  // namespace
}  // namespace quendrel
