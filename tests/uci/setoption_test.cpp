/*
 * Feeds "setoption" lines, and "ucinewgame", to an in-process engine and checks two things: the
 * text `run` returns and the state left in the engine. Each test is a table of rows, and its loop
 * first puts the hash table or the options into a known state where an earlier row could have
 * changed it. An accepted value is applied silently. A refused, clamped or rounded one is expected
 * to answer with a line that starts with "info string ".
 */
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "search/aged_store.h"
#include "uci/tokens.h"

namespace quendrel {
namespace {

// A size_t, so that the 4096 row's 4096 * 1048576 = 4294967296 bytes is computed in that type;
// 32-bit arithmetic would overflow.
constexpr size_t MiB = size_t{1} << 20;

using SetOptionTest = CommandTest;

TEST_F(SetOptionTest, HashNameValueAndClamping) {
    struct Case {
        const char* line;
        // The size the table ends with; nullopt for a line that must leave it alone.
        std::optional<int32_t> megabytes;
    };
    // Names match whatever their case but only as a whole, so "Hash Size" and "UCI_Hash" are not
    // Hash. A number is read up to its first non-digit ("64abc" gives 64), and anything below 1
    // becomes 1.
    const Case cases[] = {
        {"setoption name Hash value 64", 64},
        {"setoption name hash value 64", 64},
        {"setoption name HASH value 64", 64},
        {"setoption name Hash value 64abc", 64},
        {"setoption name Hash value 4096", 4096},
        {"setoption name Hash value 0", 1},
        {"setoption name Hash value -40", 1},
        {"setoption name Hash value big", std::nullopt},
        {"setoption name Hash value", std::nullopt},
        {"setoption name Hash", std::nullopt},
        {"setoption name Threads value 4", std::nullopt},
        {"setoption name Clear Hash", std::nullopt},
        {"setoption name Hash Size value 4", std::nullopt},
        {"setoption name UCI_Hash value 4", std::nullopt},
        {"setoption Hash value 4", std::nullopt},
        {"setoption", std::nullopt},
    };
    for (const auto& c : cases) {
        // The starting size, 2, is neither a size that a row sets nor the 4 that the refused rows
        // ask for, so a line wrongly obeyed shows up in the byte count.
        ASSERT_TRUE(resizeHash(engine->table, 2));
        run(c.line);
        EXPECT_EQ(hashBytes(engine->table), size_t(c.megabytes.value_or(2)) * MiB) << c.line;
    }
}


TEST_F(SetOptionTest, OnlyHashResizesAndBadValuesOrNamesSaySo) {
    struct Case {
        const char* line;
        size_t bytes;       // table size afterwards
        bool infoExpected;  // an "info string" line explains a refused or changed value
    };
    constexpr size_t Before = 2 * MiB;
    // Sizes that are not a power of two go up to the next one: 33 gives 64 and 3 gives 4, each
    // with an info line because the value was changed.
    const Case cases[] = {
        {"setoption name Hash value 1", 1 * MiB, false},
        {"setoption name Hash value 33", 64 * MiB, true},
        {"setoption name hash value 3", 4 * MiB, true},
        {"setoption name Hash", Before, true},
        {"setoption name Hash value many", Before, true},
        {"setoption name Hash value 0", 1 * MiB, true},
        {"setoption name Hash value -7", 1 * MiB, true},
        {"setoption name Contempt value 4", Before, true},
        {"setoption name Clear Hash", Before, false},
        {"setoption name Hash Size value 4", Before, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(resizeHash(engine->table, 2));
        // Set after the preparatory resize, so 7 is the age the command meets; a resize by the
        // command must keep it.
        engine->table.age = 7;
        const std::string out = run(c.line);
        EXPECT_EQ(hashBytes(engine->table), c.bytes) << c.line;
        EXPECT_EQ(engine->table.age, 7) << c.line;
        if (c.infoExpected) {
            // With a start position of 0, rfind can match only at the beginning, so this tests for
            // a prefix.
            EXPECT_EQ(out.rfind("info string ", 0), 0u) << c.line << ": " << out;
        } else {
            EXPECT_EQ(out, "") << c.line;
        }
    }
}

}  // namespace
}  // namespace quendrel

namespace quendrel {
namespace {

TEST_F(SetOptionTest, SpinOptionsClampOrKeepTheirValue) {
    struct Case {
        const char* line;
        int32_t multiPv, overheadMs;
        bool infoExpected;
    };
    // The ranges are 1 to 256 for MultiPV and 0 to 5000 for Move Overhead. Out-of-range numbers go
    // to the nearer end, while a missing or non-numeric value keeps the default, 1 or 0. Each row
    // also checks that the other option stayed at its default.
    const Case cases[] = {
        {"setoption name MultiPV value 4", 4, 0, false},
        {"setoption name multipv value 256", 256, 0, false},
        {"setoption name MultiPV value 257", 256, 0, true},
        {"setoption name MultiPV value 0", 1, 0, true},
        {"setoption name MultiPV value two", 1, 0, true},
        {"setoption name MultiPV", 1, 0, true},
        {"setoption name Move Overhead value 120", 1, 120, false},
        {"setoption name move overhead value 9000", 1, 5000, true},
        {"setoption name Move Overhead value -1", 1, 0, true},
        {"setoption name Move Overhead value soon", 1, 0, true},
    };
    for (const auto& c : cases) {
        // Without fresh options, the 256 left by one row would still be there for "value two",
        // which expects the default.
        engine->options = EngineOptions{};
        const std::string out = run(c.line);
        EXPECT_EQ(engine->options.search.multiPv, c.multiPv) << c.line;
        EXPECT_EQ(engine->options.moveOverheadMs, c.overheadMs) << c.line;
        EXPECT_EQ(out.rfind("info string ", 0) == 0, c.infoExpected) << c.line << ": " << out;
        // Lacking the "info string " prefix is not enough for an accepted value: nothing at all
        // may be printed.
        if (!c.infoExpected) {
            EXPECT_EQ(out, "") << c.line;
        }
    }
}

// Each row keeps its value in a field of its own: a row that named another
// field would set a different option, and leave its own as it was.
TEST_F(SetOptionTest, EachOptionSetsItsOwnValue) {
    struct Case {
        const char* line;
        // Captureless lambdas convert to this plain function pointer, and each one returns its
        // field as int32_t, so flags and numbers share one comparison.
        int32_t (*read)(const EngineOptions&);
        int32_t expected;
    };
    const Case cases[] = {
        {"setoption name MultiPV value 3", [](const EngineOptions& o) { return o.search.multiPv; }, 3},
        {"setoption name UCI_ShowWDL value true",
         [](const EngineOptions& o) { return int32_t{o.search.showWdl}; }, 1},
        {"setoption name UCI_LimitStrength value true",
         [](const EngineOptions& o) { return int32_t{o.limitStrength}; }, 1},
        {"setoption name UCI_Elo value 1500", [](const EngineOptions& o) { return o.elo; }, 1500},
        {"setoption name Random Seed value 99", [](const EngineOptions& o) { return int32_t(o.seed); }, 99},
        {"setoption name Move Overhead value 40", [](const EngineOptions& o) { return o.moveOverheadMs; }, 40},
        {"setoption name UCI_Chess960 value true", [](const EngineOptions& o) { return int32_t{o.chess960}; }, 1},
    };
    for (const auto& c : cases) {
        engine->options = EngineOptions{};
        EXPECT_EQ(run(c.line), "") << c.line;
        EXPECT_EQ(c.read(engine->options), c.expected) << c.line;
    }
}

// Only the replies are checked: true and false are taken in any case, and another word or no value
// is reported.
TEST_F(SetOptionTest, PonderTakesTrueOrFalse) {
    EXPECT_EQ(run("setoption name Ponder value true"), "");
    EXPECT_EQ(run("setoption name ponder value FALSE"), "");
    EXPECT_EQ(run("setoption name Ponder value maybe").rfind("info string ", 0), 0u);
    EXPECT_EQ(run("setoption name Ponder").rfind("info string ", 0), 0u);
}

TEST_F(SetOptionTest, UnknownOrMissingNamesSaySoAndChangeNothing) {
    for (const char* line : {"setoption name Skill value 3", "setoption name", "setoption value 3", "setoption"}) {
        const std::string out = run(line);
        EXPECT_EQ(out.rfind("info string ", 0), 0u) << line << ": " << out;
        // Options are not reset between rows, so a 3 stored by any line would also fail the rows
        // after it.
        EXPECT_EQ(engine->options.search.multiPv, 1) << line;
    }
}

// "Clear Hash" and a new game empty the table and the ordering tables; a
// new game also restarts the table age.
TEST_F(SetOptionTest, ClearHashAndNewGameForgetWhatWasSearched) {
    struct Case {
        const char* line;
        // The entry is stored with age 9, and clearing must leave the table at 9; only a new game
        // takes it back to 0.
        uint8_t ageAfter;
        bool infoExpected;
    };
    // A stray value after "Clear Hash" is reported, but the clearing still happens.
    const Case cases[] = {
        {"setoption name Clear Hash", 9, false},
        {"setoption name clear hash value now", 9, true},
        {"ucinewgame", 0, false},
    };
    // Read once before the loop, so every store and probe uses the same key, whatever a command
    // does to the position.
    const uint64_t key = engine->position.hashKey;
    for (const auto& c : cases) {
        // Every command empties both tables, so each row has to fill them again.
        storeAged(engine->table, key, 10, makeMoveCode(12, 28), 5, Exact, 9);
        engine->main.killers[3][0] = makeMoveCode(12, 28);
        HashEntry found;
        // Proves the entry can be found beforehand; otherwise the failed probe after the command
        // would show nothing.
        ASSERT_TRUE(probeHash(engine->table, key, found));
        const std::string out = run(c.line);
        EXPECT_FALSE(probeHash(engine->table, key, found)) << c.line;
        EXPECT_EQ(engine->main.killers[3][0], NoMove) << c.line;
        EXPECT_EQ(engine->table.age, c.ageAfter) << c.line;
        EXPECT_EQ(out.rfind("info string ", 0) == 0, c.infoExpected) << c.line << ": " << out;
    }
}

}  // namespace
}  // namespace quendrel
