// Replays every FEN and move-text input kept in the fuzz corpora through
// the same checks the fuzz targets run, so that a fault once found and
// mended stays caught by the ordinary test suite (also under the
// sanitizers). The corpora hold real FENs and move texts, malformed ones, and
// every input a fuzzer ever crashed on.

#include <gtest/gtest.h>

#include "../../fuzz/fen_check.h"
#include "../../fuzz/movetext_check.h"
#include "app/engine.h"
#include "fuzz_regressions/corpus.h"

namespace {

using quendrel::fuzz::readCorpus;

class CorpusReplay : public testing::Test {
protected:
    static void SetUpTestSuite() { quendrel::initTables(); }
};

TEST_F(CorpusReplay, FenInputsLoadConsistentlyAndWalkBack) {
    const auto inputs = readCorpus("fen");
    ASSERT_FALSE(inputs.empty());
    for (const auto& input : inputs) {
        EXPECT_EQ(quendrel::fuzz::checkFenInput(input.bytes), "") << "fuzz/corpus/fen/" << input.name;
    }
}

TEST_F(CorpusReplay, MoveTextsReadBackAsThemselves) { EXPECT_EQ(quendrel::fuzz::checkMoveTextRoundTrips(), ""); }

TEST_F(CorpusReplay, MoveTextInputsGiveLegalMovesOrNone) {
    const auto inputs = readCorpus("movetext");
    ASSERT_FALSE(inputs.empty());
    for (const auto& input : inputs) {
        EXPECT_EQ(quendrel::fuzz::checkMoveTextInput(input.bytes), "") << "fuzz/corpus/movetext/" << input.name;
    }
}

}  // namespace
