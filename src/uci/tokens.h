#pragma once
// Splitting command lines into words, and reading integers the way "%d" does.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendrel {

inline constexpr const char* CommandDelimiters = " \r\n";

std::vector<std::string> splitTokens(std::string_view line, std::string_view delimiters = CommandDelimiters);

// Leading white space, an optional sign, digits; nullopt when no digit
// follows. Values beyond int32 saturate.
std::optional<int32_t> parseInt(std::string_view text);

}  // namespace quendrel
