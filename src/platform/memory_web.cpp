#include "platform/memory.h"

#include <cstdlib>
#include <cstring>

namespace quendrel {

namespace {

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

// The allocator's memset has already written every byte.
void prefaultSystemBlock(const SystemBlock&, size_t, size_t) {}

bool systemBlocksMappedOnTouch() { return false; }

}  // namespace quendrel
