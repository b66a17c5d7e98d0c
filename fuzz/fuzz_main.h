#pragma once
// What every fuzz target does with a fault: say what broke, then abort so
// that libFuzzer keeps the input as a crash artifact.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quendrel::fuzz {

inline void abortOnFault(const char* target, const std::string& fault) {
    if (fault.empty()) return;
    std::fprintf(stderr, "%s: %s\n", target, fault.c_str());
    std::abort();
}

}  // namespace quendrel::fuzz
