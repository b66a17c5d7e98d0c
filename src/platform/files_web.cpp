#include "platform/files.h"

namespace quendrel::platform {

// The browser build runs without a file system of tables: it offers no
// SyzygyPath, and nothing here is ever asked to map a file.
bool filesSupported() { return false; }

bool fileSize(const std::string&, uint64_t&) { return false; }

bool mapFile(const std::string&, MappedFile& file, std::string& error) {
    file = MappedFile{};
    error = "tablebases are not supported in this build";
    return false;
}

void unmapFile(MappedFile& file) { file = MappedFile{}; }

char pathListSeparator() { return ':'; }

}  // namespace quendrel::platform
