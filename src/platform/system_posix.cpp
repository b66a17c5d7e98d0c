#include "platform/system.h"

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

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

#if defined(__linux__)
std::vector<int32_t> pinToOneProcessor() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
    std::vector<int32_t> had;
    for (int32_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) had.push_back(cpu);
    }
    if (had.empty()) return {};
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(had[static_cast<size_t>(getpid()) % had.size()], &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) return {};
    return had;
}

void restoreProcessors(const std::vector<int32_t>& processors) {
    if (processors.empty()) return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    for (const int32_t cpu : processors) CPU_SET(cpu, &allowed);
    sched_setaffinity(0, sizeof allowed, &allowed);
}
#else
// Other POSIX systems have no per-process processor choice (or another one).
std::vector<int32_t> pinToOneProcessor() { return {}; }
void restoreProcessors(const std::vector<int32_t>&) {}
#endif

}  // namespace quendrel::platform
