// Replays every command session kept in the fuzz corpus through the same
// checks the session fuzz target runs (replies included), so that a fault
// once found and mended stays caught by the ordinary test suite (also under
// the sanitizers).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../fuzz/uci_check.h"
#include "fuzz_regressions/corpus.h"
#include "uci/engine.h"

namespace {

TEST(SessionReplay, SessionsKeepThePositionAndTheRepliesSound) {
    quendrel::initTables();
    const auto inputs = quendrel::fuzz::readCorpus("uci");
    ASSERT_FALSE(inputs.empty());
    quendrel::fuzz::prepareUciSessions();
    const int32_t tableMb = static_cast<int32_t>(quendrel::hashBytes() >> 20);
    static quendrel::EngineContext ctx;
    std::vector<std::string> faults;
    {
        // The engine's replies are read back, not printed, while sessions run.
        quendrel::fuzz::ReplyCapture replies;
        for (const auto& input : inputs) faults.push_back(quendrel::fuzz::checkUciInput(ctx, input.bytes, &replies));
    }
    quendrel::resizeHash(std::max(tableMb, 1));
    for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(faults[i], "") << "fuzz/corpus/uci/" << inputs[i].name;
}

}  // namespace
