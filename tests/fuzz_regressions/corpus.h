/*
 * Loads the sample files of one fuzz target into memory, so that tests can replay them and name
 * the one that failed.
 */
#pragma once
// The inputs kept in a fuzz target's corpus (fuzz/corpus/<target>/), read
// whole, in name order.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quendrel::fuzz {

struct CorpusInput {
    std::string name;
    std::string bytes;
};

inline std::vector<CorpusInput> readCorpus(const char* target) {
    namespace fs = std::filesystem;
    // QUENDREL_TEST_DATA must be a string naming a directory two levels below the one that holds
    // fuzz.
    const fs::path dir = fs::path(QUENDREL_TEST_DATA) / ".." / ".." / "fuzz" / "corpus" / target;
    std::vector<CorpusInput> inputs;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        // Binary mode keeps line endings and control bytes exactly as stored.
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(),
                          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
    }
    // Directory iteration has no specified order; sorting makes replays run alike everywhere.
    std::sort(inputs.begin(), inputs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return inputs;
}

}  // namespace quendrel::fuzz
