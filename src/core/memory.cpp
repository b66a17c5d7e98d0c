#include "core/memory.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <cstdlib>
#include <cstring>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quendrel {

namespace {

[[maybe_unused]] size_t roundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

#if defined(_WIN32)

// Large pages need the "lock pages in memory" right, which an administrator
// grants to the account; it is enabled for the process once, on first use.
bool enableLockMemoryPrivilege() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool enabled = false;
    if (LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privileges.Privileges[0].Luid)) {
        // Succeeds without granting anything when the account lacks the
        // right; only ERROR_SUCCESS says it is held.
        enabled = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                  GetLastError() == ERROR_SUCCESS;
    }
    CloseHandle(token);
    return enabled;
}

bool largePagesAllowed() {
    static const bool allowed = GetLargePageMinimum() != 0 && enableLockMemoryPrivilege();
    return allowed;
}

}  // namespace

SystemBlock allocateSystemBlock(size_t bytes) {
    SystemBlock block;
    if (bytes == 0) return block;
    const size_t largePage = GetLargePageMinimum();
    if (largePage != 0 && bytes >= largePage && bytes <= SIZE_MAX - largePage && largePagesAllowed()) {
        const size_t rounded = roundUp(bytes, largePage);
        if (void* p = VirtualAlloc(nullptr, rounded, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE)) {
            return SystemBlock{p, rounded, true};
        }
    }
    // Committed pages read zero and are backed by memory only when touched.
    if (void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) {
        return SystemBlock{p, bytes, false};
    }
    return block;
}

void releaseSystemBlock(SystemBlock& block) {
    if (block.base != nullptr) VirtualFree(block.base, 0, MEM_RELEASE);
    block = SystemBlock{};
}

#elif defined(__EMSCRIPTEN__)

// A cache line: where the block starts.
constexpr size_t BlockAlignment = 64;

}  // namespace

// WebAssembly has one linear heap and no pages to map: the block comes from
// the allocator (which returns null when the heap cannot grow) and is zeroed.
SystemBlock allocateSystemBlock(size_t bytes) {
    SystemBlock block;
    void* p = nullptr;
    if (bytes == 0 || posix_memalign(&p, BlockAlignment, bytes) != 0 || p == nullptr) return block;
    std::memset(p, 0, bytes);
    block.base = p;
    block.bytes = bytes;
    return block;
}

void releaseSystemBlock(SystemBlock& block) {
    std::free(block.base);
    block = SystemBlock{};
}

#else

// The size of a transparent huge page on x86-64 and most other Linux
// targets. Blocks of at least this size start on such a boundary, so that
// the whole block can be backed by huge pages.
constexpr size_t HugePageBytes = size_t{2} << 20;

}  // namespace

SystemBlock allocateSystemBlock(size_t bytes) {
    SystemBlock block;
    const auto pageBytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (bytes == 0 || bytes > SIZE_MAX - 2 * HugePageBytes) return block;
    const size_t rounded = roundUp(bytes, pageBytes);
    const size_t alignment = rounded >= HugePageBytes ? HugePageBytes : pageBytes;
    // Mapped with room to slide to the alignment; the unused ends go back.
    const size_t span = rounded + alignment - pageBytes;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return block;
    const auto rawStart = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = roundUp(rawStart, alignment);
    if (start > rawStart) munmap(raw, start - rawStart);
    const uintptr_t end = start + rounded;
    if (rawStart + span > end) munmap(reinterpret_cast<void*>(end), rawStart + span - end);
    block.base = reinterpret_cast<void*>(start);
    block.bytes = rounded;
#if defined(MADV_HUGEPAGE)
    // Only a request: the kernel may still use small pages.
    if (alignment == HugePageBytes) block.largePages = madvise(block.base, rounded, MADV_HUGEPAGE) == 0;
#endif
    return block;
}

void releaseSystemBlock(SystemBlock& block) {
    if (block.base != nullptr) munmap(block.base, block.bytes);
    block = SystemBlock{};
}

#endif

}  // namespace quendrel
