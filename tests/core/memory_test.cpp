#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace quendrel {
namespace {

bool allZero(const unsigned char* p, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

// Sizes below a page, an odd size, and blocks large enough for huge pages:
// every byte reads zero and can be written, and the block is at least as
// large as asked.
TEST(SystemBlock, ZeroFilledAndWritable) {
    const size_t sizes[] = {1, 4096 + 17, size_t{2} << 20, (size_t{3} << 20) + 5, size_t{32} << 20};
    for (const size_t bytes : sizes) {
        SystemBlock block = allocateSystemBlock(bytes);
        ASSERT_NE(block.base, nullptr) << bytes;
        EXPECT_GE(block.bytes, bytes);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.base) % 4096, 0u) << bytes;
        auto* p = static_cast<unsigned char*>(block.base);
        EXPECT_TRUE(allZero(p, block.bytes)) << bytes;
        std::memset(p, 0xA5, block.bytes);
        EXPECT_EQ(p[block.bytes - 1], 0xA5);
        releaseSystemBlock(block);
        EXPECT_EQ(block.base, nullptr);
    }
}

TEST(SystemBlock, ImpossibleRequestFails) {
    SystemBlock block = allocateSystemBlock(std::numeric_limits<size_t>::max() / 2);
    EXPECT_EQ(block.base, nullptr);
    releaseSystemBlock(block);  // an empty block is ignored
    EXPECT_EQ(allocateSystemBlock(0).base, nullptr);
}

}  // namespace
}  // namespace quendrel
