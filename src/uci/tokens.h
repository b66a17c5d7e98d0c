#pragma once
// Splitting command lines into words, and reading integers the way "%d" does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendrel {

// Any run of ASCII white space separates the words of a command: GUIs and
// scripts put tabs between words too, and a line may end in a carriage
// return.
inline constexpr const char* CommandDelimiters = " \t\r\n\v\f";

// The words of the line in order; runs of delimiters never give empty words.
std::vector<std::string> splitTokens(std::string_view line, std::string_view delimiters = CommandDelimiters);

// Words first..last-1 joined by single spaces.
std::string joinTokens(const std::vector<std::string>& tokens, size_t first, size_t last);

// Leading white space, an optional sign, digits; nullopt when no digit
// follows. Characters after the digits are not looked at. Values beyond
// int32 saturate.
std::optional<int32_t> parseInt(std::string_view text);

}  // namespace quendrel
