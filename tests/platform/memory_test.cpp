#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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

// Whether the system holds every page of the block in memory now.
bool allResident(const SystemBlock& block) {
    const auto pageBytes = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((block.bytes + pageBytes - 1) / pageBytes);
    if (mincore(block.base, block.bytes, pages.data()) != 0) return false;
    for (const unsigned char page : pages) {
        if ((page & 1) == 0) return false;
    }
    return true;
}

// A block prepared in shares that do not fall on page boundaries, as a
// table's slots are shared out among threads: every page, the ones that
// straddle two shares and the last one included, is in memory afterwards,
// and every byte still reads zero.
TEST(SystemBlock, PrefaultedInSharesIsResidentAndZero) {
    const size_t sizes[] = {4096 + 17, (size_t{3} << 20) + 5, size_t{32} << 20};
    for (const size_t bytes : sizes) {
        for (const size_t shares : {size_t{1}, size_t{3}, size_t{7}}) {
            SystemBlock block = allocateSystemBlock(bytes);
            ASSERT_NE(block.base, nullptr) << bytes;
            for (size_t share = 0; share < shares; ++share) {
                const size_t first = block.bytes * share / shares / 16 * 16;
                const size_t last = share + 1 == shares ? block.bytes : block.bytes * (share + 1) / shares / 16 * 16;
                prefaultSystemBlock(block, first, last - first);
            }
            EXPECT_TRUE(allResident(block)) << bytes << " bytes in " << shares << " shares";
            EXPECT_TRUE(allZero(static_cast<const unsigned char*>(block.base), block.bytes)) << bytes;
            releaseSystemBlock(block);
        }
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
