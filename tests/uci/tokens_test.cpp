/*
 * Feeds fixed inputs to splitTokens and parseInt and compares the whole result. Most cases sit in
 * tables that one loop walks. The checks do not stop at a failure, and a failing table row prints
 * its input in quotes.
 */
#include "uci/tokens.h"

#include <gtest/gtest.h>

#include <climits>

namespace quendrel {
namespace {

struct SplitCase {
    const char* line;
    std::vector<std::string> expected;
};

TEST(SplitTokens, AnyAsciiWhiteSpaceSeparatesWords) {
    // The literal with the byte \xa0 is written in two pieces because a hex escape swallows every
    // hex digit after it, and e7e5 would be read as more of them.
    const SplitCase cases[] = {
        {"", {}},
        {"   \r\n", {}},
        {"isready", {"isready"}},
        {"  isready  ", {"isready"}},
        {"isready\r\n", {"isready"}},
        {"go  wtime   100\r\n", {"go", "wtime", "100"}},
        {"\tgo", {"go"}},
        {"a\tb c", {"a", "b", "c"}},
        {"go\t\tdepth \t 3\t", {"go", "depth", "3"}},
        {"\v\fisready\f", {"isready"}},
        {"e2e4\xa0" "e7e5", {"e2e4\xa0" "e7e5"}},  // a byte past ASCII is part of the word
        {"\r\rposition\rstartpos\n", {"position", "startpos"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitTokens(c.line), c.expected) << '"' << c.line << '"';
}

TEST(SplitTokens, OtherDelimiterSets) {
    // The doubled and the trailing slash add no empty words.
    EXPECT_EQ(splitTokens("a/b//c/", "/"), (std::vector<std::string>{"a", "b", "c"}));
}

struct IntCase {
    const char* text;
    std::optional<int32_t> expected;
};

// A sign must touch its first digit, and a value out of range is clamped: 2147483648 gives
// INT32_MAX.
TEST(ParseInt, ReadsLeadingIntegerLikePercentD) {
    const IntCase cases[] = {
        {"0", 0},
        {"64", 64},
        {"  42", 42},
        {"\t7", 7},
        {"-15", -15},
        {"+8", 8},
        {"12abc", 12},
        {"3.9", 3},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"+-3", std::nullopt},
        {"- 3", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseInt(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace quendrel
