#include "platform/memory.h"

#include <algorithm>
#include <cerrno>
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

// Each range maps the pages that start inside it, so that ranges next to each
// other share no page and threads preparing them never write the same byte.
void prefaultSystemBlock(const SystemBlock& block, size_t offset, size_t bytes) {
    if (block.base == nullptr || bytes == 0) return;
    const auto pageBytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    auto* base = static_cast<unsigned char*>(block.base);
    const size_t first = roundUp(offset, pageBytes);
    const size_t last = std::min(roundUp(offset + bytes, pageBytes), block.bytes);
    if (first >= last) return;
#if defined(MADV_POPULATE_WRITE)
    // The kernel maps every page as a first write would (zeroed, a huge page
    // where it has one), without a fault per page and without the bytes being
    // written a second time. Linux before 5.14 does not know the request;
    // any other failure (no memory left to map) leaves the pages to be mapped
    // as they are touched, as without this call.
    if (madvise(base + first, last - first, MADV_POPULATE_WRITE) == 0 || errno != EINVAL) return;
#endif
    // One write per page maps it as well. The write adds nothing to the word
    // it touches (an atomic OR of zero), so a search storing into the same
    // page meanwhile loses nothing and races with nothing.
    for (size_t at = first; at < last; at += pageBytes) touchPageForWrite(base + at);
}

// mmap maps each page at its first touch.
bool systemBlocksMappedOnTouch() { return true; }

}  // namespace quendrel
