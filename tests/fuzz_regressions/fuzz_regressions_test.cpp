// Replays every input kept in the fuzz corpora through the same checks the
// fuzz targets run, so that a fault once found and mended stays caught by
// the ordinary test suite (also under the sanitizers). The corpora hold
// real FENs, move texts and command sessions, and every input a fuzzer ever
// crashed on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "../../fuzz/fen_check.h"
#include "../../fuzz/movetext_check.h"
#include "../../fuzz/uci_check.h"
#include "uci/engine.h"

namespace {

namespace fs = std::filesystem;

const fs::path CorpusRoot = fs::path(QUENDREL_TEST_DATA) / ".." / ".." / "fuzz" / "corpus";

struct CorpusInput {
    std::string name;
    std::string bytes;
};

std::vector<CorpusInput> corpus(const char* target) {
    std::vector<CorpusInput> inputs;
    for (const auto& entry : fs::directory_iterator(CorpusRoot / target)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(),
                          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    std::sort(inputs.begin(), inputs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return inputs;
}

// The engine's replies go to standard output; while sessions replay they go
// to the null device instead, and come back afterwards.
class SilencedOutput {
public:
    SilencedOutput() {
        std::fflush(stdout);
        saved_ = dup(fileno(stdout));
#ifdef _WIN32
        FILE* sink = std::fopen("NUL", "w");
#else
        FILE* sink = std::fopen("/dev/null", "w");
#endif
        if (sink) {
            dup2(fileno(sink), fileno(stdout));
            std::fclose(sink);
        }
    }
    ~SilencedOutput() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, fileno(stdout));
            close(saved_);
        }
    }

private:
    int saved_ = -1;
};

class FuzzRegressions : public testing::Test {
protected:
    static void SetUpTestSuite() { quendrel::initTables(); }
};

TEST_F(FuzzRegressions, FenInputsLoadConsistentlyAndWalkBack) {
    const auto inputs = corpus("fen");
    ASSERT_FALSE(inputs.empty());
    for (const auto& input : inputs) {
        EXPECT_EQ(quendrel::fuzz::checkFenInput(input.bytes), "") << "fuzz/corpus/fen/" << input.name;
    }
}

TEST_F(FuzzRegressions, MoveTextInputsGiveLegalMovesOrNone) {
    EXPECT_EQ(quendrel::fuzz::checkMoveTextRoundTrips(), "");
    const auto inputs = corpus("movetext");
    ASSERT_FALSE(inputs.empty());
    for (const auto& input : inputs) {
        EXPECT_EQ(quendrel::fuzz::checkMoveTextInput(input.bytes), "") << "fuzz/corpus/movetext/" << input.name;
    }
}

TEST_F(FuzzRegressions, UciSessionsKeepThePositionSound) {
    const auto inputs = corpus("uci");
    ASSERT_FALSE(inputs.empty());
    quendrel::fuzz::prepareUciSessions();
    const int32_t tableMb = static_cast<int32_t>(quendrel::hashBytes() >> 20);
    static quendrel::EngineContext ctx;
    std::vector<std::string> faults;
    {
        SilencedOutput quiet;
        for (const auto& input : inputs) faults.push_back(quendrel::fuzz::checkUciInput(ctx, input.bytes));
    }
    quendrel::resizeHash(std::max(tableMb, 1));
    for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(faults[i], "") << "fuzz/corpus/uci/" << inputs[i].name;
}

}  // namespace
