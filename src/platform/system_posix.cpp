#include "platform/system.h"

namespace quendrel::platform {

// The POSIX systems share one implementation of everything else; only their
// names differ.
const char* systemName() {
#if defined(__APPLE__)
    return "macos";
#elif defined(__linux__)
    return "linux";
#else
    return "unknown-os";
#endif
}

}  // namespace quendrel::platform
