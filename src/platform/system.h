#pragma once
// The operating system the build targets, as the version line names it, and
// the processors a process runs on. One implementation per platform, each in
// its own file; the build compiles the target's own: system_posix.cpp,
// system_windows.cpp and system_web.cpp.

#include <cstdint>
#include <vector>

namespace quendrel::platform {

// "linux", "macos", "windows" or "browser".
const char* systemName();

// For the tests that run far more threads than processors: runs this
// process, and the programs it starts from then on, on one of the
// processors it may use, picked by its process id so that tests started
// side by side spread out. Returns the processors it could use before, for
// restoreProcessors; empty, with nothing changed, where a program cannot
// choose (only Linux lets it here).
std::vector<int32_t> pinToOneProcessor();
void restoreProcessors(const std::vector<int32_t>& processors);

}  // namespace quendrel::platform
