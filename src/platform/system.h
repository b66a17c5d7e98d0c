#pragma once
// The operating system the build targets, as the version line names it. One
// implementation per platform, each in its own file; the build compiles the
// target's own: system_posix.cpp, system_windows.cpp and system_web.cpp.

namespace quendrel::platform {

// "linux", "macos", "windows" or "browser".
const char* systemName();

}  // namespace quendrel::platform
