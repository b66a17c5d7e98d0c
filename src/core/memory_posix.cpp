#include "core/memory.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace quendrel {

namespace {

size_t roundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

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

}  // namespace quendrel
