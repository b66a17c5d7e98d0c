#include "platform/memory.h"

#include <cstdint>

#include <windows.h>

namespace quendrel {

namespace {

size_t roundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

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

// Committed pages are backed by memory at their first touch: one write to
// each page that starts inside the range (so that ranges next to each other
// share no page, and threads preparing them never write the same byte).
// Large pages are in memory from the allocation on.
void prefaultSystemBlock(const SystemBlock& block, size_t offset, size_t bytes) {
    if (block.base == nullptr || block.largePages) return;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t pageBytes = system.dwPageSize;
    auto* base = static_cast<unsigned char*>(block.base);
    const size_t last = offset + bytes < block.bytes ? offset + bytes : block.bytes;
    // A write that adds nothing to the word it touches (an atomic OR of
    // zero): a search storing into the same page meanwhile loses nothing.
    for (size_t at = roundUp(offset, pageBytes); at < last; at += pageBytes) touchPageForWrite(base + at);
}

// Committed pages are backed by memory at their first touch (large pages
// from the allocation on, which prefaultSystemBlock skips).
bool systemBlocksMappedOnTouch() { return true; }

}  // namespace quendrel
