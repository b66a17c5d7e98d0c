// Replays every command session kept in the fuzz corpus through the same
// checks the session fuzz targets run (replies included), both handed line
// by line to the command handler and read live through a pipe with the
// input polled during searches, so that a fault once found and mended stays
// caught by the ordinary test suite (also under the sanitizers).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../fuzz/uci_check.h"
#include "app/engine.h"
#include "fuzz_regressions/corpus.h"

namespace {

using quendrel::fuzz::CorpusInput;
using quendrel::fuzz::ReplyCapture;

using SessionCheck = std::string (*)(quendrel::Engine&, std::string_view, ReplyCapture*);

// Faults by input, every session run by one engine, as the fuzzers run them.
std::vector<std::string> replay(const std::vector<CorpusInput>& inputs, SessionCheck check) {
    auto engine = std::make_unique<quendrel::Engine>();
    std::vector<std::string> faults;
    // The engine's replies are read back, not printed, while sessions run.
    ReplyCapture replies;
    for (const auto& input : inputs) faults.push_back(check(*engine, input.bytes, &replies));
    return faults;
}

class SessionReplay : public testing::Test {
protected:
    static void SetUpTestSuite() { quendrel::initTables(); }
};

TEST_F(SessionReplay, LineByLineKeepsThePositionAndTheRepliesSound) {
    const auto inputs = quendrel::fuzz::readCorpus("uci");
    ASSERT_FALSE(inputs.empty());
    const auto faults = replay(inputs, quendrel::fuzz::checkUciInput);
    for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(faults[i], "") << "fuzz/corpus/uci/" << inputs[i].name;
}

TEST_F(SessionReplay, LiveInputKeepsThePositionAndTheRepliesSound) {
    if (!quendrel::platform::redirectSupported()) GTEST_SKIP() << "no input pipes in this build";
    const auto inputs = quendrel::fuzz::readCorpus("uci");
    ASSERT_FALSE(inputs.empty());
    const auto faults = replay(inputs, quendrel::fuzz::checkLiveUciInput);
    for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(faults[i], "") << "fuzz/corpus/uci/" << inputs[i].name;
}

}  // namespace
