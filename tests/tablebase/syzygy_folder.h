#pragma once
// Where the tests find Syzygy tables: the folder in QUENDREL_SYZYGY_PATH
// when it is set, else the one the build was configured with (CMake's
// QUENDREL_SYZYGY_PATH, found beside the checkout by default). Empty when
// there is none: the tests that need tables then skip, saying why.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quendrel::testing {

inline std::string syzygyFolder() {
    std::string folder;
    if (const char* env = std::getenv("QUENDREL_SYZYGY_PATH")) {
        folder = env;
    } else {
#if defined(QUENDREL_SYZYGY_PATH)
        folder = QUENDREL_SYZYGY_PATH;
#endif
    }
    std::error_code ec;
    if (folder.empty() || !std::filesystem::exists(std::filesystem::path(folder) / "KRvK.rtbw", ec)) return {};
    return folder;
}

inline constexpr const char* NoTablesMessage =
    "no Syzygy tables (set QUENDREL_SYZYGY_PATH to a folder with the 3- and 4-piece set)";

}  // namespace quendrel::testing
