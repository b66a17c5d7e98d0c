#include <gtest/gtest.h>

#include "command_fixture.h"
#include "uci/tokens.h"

namespace quendrel {
namespace {

constexpr size_t MiB = size_t{1} << 20;

TEST(HashOption, NameValueAndClamping) {
    struct Case {
        const char* line;
        std::optional<int32_t> megabytes;
    };
    const Case cases[] = {
        {"setoption name Hash value 64", 64},
        {"setoption name hash value 64", 64},
        {"setoption name HASH value 64", 64},
        {"setoption name Hash value 64abc", 64},
        {"setoption name Hash value 8192", 8192},
        {"setoption name Hash value 8193", 8192},
        {"setoption name Hash value 99999999999", 8192},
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
    for (const auto& c : cases) EXPECT_EQ(hashOptionMb(splitTokens(c.line)), c.megabytes) << c.line;
}

using SetOptionTest = CommandTest;

TEST_F(SetOptionTest, OnlyHashResizesAndBadValuesOrNamesSaySo) {
    struct Case {
        const char* line;
        size_t bytes;       // table size afterwards
        bool infoExpected;  // an "info string" line explains a refused or changed value
    };
    constexpr size_t Before = 2 * MiB;
    const Case cases[] = {
        {"setoption name Hash value 1", 1 * MiB, false},
        {"setoption name Hash value 33", 64 * MiB, false},
        {"setoption name hash value 3", 4 * MiB, false},
        {"setoption name Hash", Before, true},
        {"setoption name Hash value many", Before, true},
        {"setoption name Hash value 0", 1 * MiB, true},
        {"setoption name Hash value -7", 1 * MiB, true},
        {"setoption name Contempt value 4", Before, true},
        {"setoption name Clear Hash", Before, false},
        {"setoption name Hash Size value 4", Before, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(resizeHash(2));
        ctx->hashAge = 7;
        const std::string out = run(c.line);
        EXPECT_EQ(hashBytes(), c.bytes) << c.line;
        EXPECT_EQ(ctx->hashAge, 7) << c.line;
        if (c.infoExpected) {
            EXPECT_EQ(out.rfind("info string ", 0), 0u) << c.line << ": " << out;
        } else {
            EXPECT_EQ(out, "") << c.line;
        }
    }
    ASSERT_TRUE(resizeHash(32));
}

}  // namespace
}  // namespace quendrel
