// The Hash option over the pipes: the size a value is rounded to is said,
// and after any resize, granted or refused, the engine answers as before.

#include <algorithm>
#include <fstream>
#include <sstream>

#include "protocol_fixture.h"

namespace quendrel::tooling {
namespace {

// A resize maps the whole new table before "readyok": gigabytes on a busy
// machine may take seconds.
constexpr int64_t ResizeMs = 120000;

// MemAvailable of /proc/meminfo in megabytes; 0 when it cannot be read.
int64_t availableMemoryMb() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string name;
        int64_t kilobytes = 0;
        if (fields >> name >> kilobytes && name == "MemAvailable:") return kilobytes / 1024;
    }
    return 0;
}

bool sanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// The "info string" lines that tell of a rounding.
std::vector<std::string> roundingLines(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind("info string", 0) == 0 && line.find("rounded") != std::string::npos) found.push_back(line);
    return found;
}

TEST_F(Protocol, HashRoundedUpToAPowerOfTwoSaysSo) {
    struct Case {
        const char* value;
        const char* said;  // the rounding line expected, or nullptr for none
    };
    const Case cases[] = {
        {"260", "info string Hash 260 MB is rounded up to 512 MB"},
        {"33", "info string Hash 33 MB is rounded up to 64 MB"},
        {"3", "info string Hash 3 MB is rounded up to 4 MB"},
        {"64", nullptr},
        {"1", nullptr},
        {"0", nullptr},  // clamped to 1 (and told so), which needs no rounding
    };
    for (const Case& c : cases) {
        engine.send(std::string("setoption name Hash value ") + c.value);
        const std::vector<std::string> said = roundingLines(linesBeforeReady());
        if (c.said != nullptr) {
            EXPECT_EQ(said, std::vector<std::string>{c.said}) << c.value;
        } else {
            EXPECT_TRUE(said.empty()) << c.value << ": " << said.front();
        }
        EXPECT_EQ(search(std::string("position startpos moves ") + ScholarMoves, "go depth 3"), ScholarMate)
            << "after Hash " << c.value;
    }
}

// Large tables, small ones and back, with one thread and with several
// clearing their shares: every resize is answered, and the first search in
// the new table finds the mate, so the table read as empty. The largest size
// is tried where the machine has room for it, with the threads sharing the
// work of mapping it.
TEST_F(Protocol, EngineAnswersAfterLargeResizes) {
    const int32_t large = sanitizedBuild() ? 256 : availableMemoryMb() >= 12 * 1024 ? 8192 : 1024;
    struct Case {
        const char* threads;
        std::vector<int32_t> sizes;
    };
    const Case cases[] = {
        {"1", {std::min(large, 1024), 1, 32}},
        {"4", {large, 1, 32}},
    };
    for (const Case& c : cases) {
        engine.send(std::string("setoption name Threads value ") + c.threads);
        for (const int32_t mb : c.sizes) {
            const std::string context = std::to_string(mb) + " MB, " + c.threads + " threads";
            engine.send("setoption name Hash value " + std::to_string(mb));
            engine.send("isready");
            std::vector<std::string> seen;
            ASSERT_TRUE(engine.waitFor("readyok", ResizeMs, &seen)) << context;
            EXPECT_EQ(seen.size(), 1u) << context << ": " << seen.front();
            EXPECT_EQ(search(std::string("position startpos moves ") + ScholarMoves, "go depth 4"), ScholarMate)
                << context;
        }
    }
}

// Under an address-space limit a large table cannot be had: the engine says
// so, keeps the table it has, and searches on; a size within the limit is
// granted afterwards.
TEST(HashProtocolRefused, KeepsTheOldTable) {
    if (sanitizedBuild()) GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
    if (engineCommand().size() != 1) GTEST_SKIP() << "runs the built engine only";
    UciProcess engine({"/bin/sh", "-c", std::string("ulimit -v 1200000 && exec ") + QUENDREL_BINARY});
    ASSERT_TRUE(engine.started()) << engine.startError();
    struct Case {
        const char* line;
        const char* said;  // the one line expected before readyok, or nullptr for none
    };
    const Case cases[] = {
        {"setoption name Hash value 4096",
         "info string Hash of 4096 MB could not be allocated; the table keeps its 32 MB"},
        {"setoption name Hash value 8192",
         "info string Hash of 8192 MB could not be allocated; the table keeps its 32 MB"},
        // The message names the rounded size, the one the system refused.
        {"setoption name Hash value 1025",
         "info string Hash 1025 MB is rounded up to 2048 MB, which could not be allocated; the table keeps its 32 MB"},
        {"setoption name Hash value 128", nullptr},
        {"setoption name Hash value 4096",
         "info string Hash of 4096 MB could not be allocated; the table keeps its 128 MB"},
    };
    for (const Case& c : cases) {
        engine.send(c.line);
        engine.send("isready");
        std::vector<std::string> seen;
        ASSERT_TRUE(engine.waitFor("readyok", AnswerMs, &seen)) << c.line;
        seen.pop_back();
        EXPECT_EQ(seen, c.said != nullptr ? std::vector<std::string>{c.said} : std::vector<std::string>{}) << c.line;
        engine.send(std::string("position startpos moves ") + ScholarMoves);
        engine.send("go depth 4");
        const auto answer = engine.waitFor("bestmove", AnswerMs);
        ASSERT_TRUE(answer) << "no answer after " << c.line;
        EXPECT_EQ(answer->substr(0, 13), std::string("bestmove ") + ScholarMate) << c.line;
    }
}

}  // namespace
}  // namespace quendrel::tooling
