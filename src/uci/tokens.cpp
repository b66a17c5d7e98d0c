/*
 * Cuts a command line into words, joins words back into one text, and reads an integer from the
 * start of a text. The functions share no state and report through their results alone. Joining
 * puts one space between words, so the spacing of a split line is not recovered.
 */
#include "uci/tokens.h"

#include <limits>

namespace quendrel {

namespace {

// The white space that "%d" skips before a number.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<std::string> splitTokens(std::string_view line, std::string_view delimiters) {
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (true) {
        pos = line.find_first_not_of(delimiters, pos);
        if (pos == std::string_view::npos) break;
        size_t end = line.find_first_of(delimiters, pos);
        // The last word may have no delimiter after it; the line's end closes it, and the next
        // search then finds nothing and ends the loop.
        if (end == std::string_view::npos) end = line.size();
        tokens.emplace_back(line.substr(pos, end - pos));
        pos = end;
    }
    return tokens;
}

std::optional<int32_t> parseInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !isDigit(text[i])) return std::nullopt;

    // Accumulate in 64 bits and stop growing once past the int32 range, so a
    // very long run of digits saturates instead of overflowing.
    constexpr int64_t Limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        // Growth stops at 2147483648, one past the int32 maximum, so that -2147483648 is still
        // read exactly. The largest value multiplied is 2147483647, far from overflowing 64 bits.
        if (magnitude < Limit) magnitude = magnitude * 10 + (text[i] - '0');
    }
    if (negative) {
        const int64_t value = -magnitude;
        return value < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                            : static_cast<int32_t>(value);
    }
    return magnitude > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                            : static_cast<int32_t>(magnitude);
}

// An empty range gives an empty string; last must not exceed tokens.size().
std::string joinTokens(const std::vector<std::string>& tokens, size_t first, size_t last) {
    std::string text;
    for (size_t i = first; i < last; ++i) {
        if (i > first) text += ' ';
        text += tokens[i];
    }
    return text;
}

}  // namespace quendrel
