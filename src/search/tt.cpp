#include "search/tt.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace quendrel {

TranspositionTable transpositionTable;

namespace {

uint8_t makeFlags(uint8_t bound, uint8_t age) { return static_cast<uint8_t>(bound | (age << 3)); }

void writeSlot(HashEntry& slot, uint64_t key, int32_t score, Move move, uint8_t depth, uint8_t flags) {
    slot.key = key;
    slot.score = score;
    slot.move = move;
    slot.depth = depth;
    slot.flags = flags;
}

// Replaces the table by a zeroed one of 2^k bytes; keeps the old one when
// the memory cannot be had. The block starts on a page boundary, so every
// 64-byte bucket sits on one cache line.
bool allocateLog2(int32_t log2Bytes) {
    const uint64_t bytes = uint64_t{1} << log2Bytes;
    if (bytes > std::numeric_limits<size_t>::max()) return false;
    SystemBlock block = allocateSystemBlock(static_cast<size_t>(bytes));
    if (block.base == nullptr) return false;
    releaseSystemBlock(transpositionTable.block);
    transpositionTable.block = block;
    transpositionTable.entries = static_cast<HashEntry*>(block.base);
    transpositionTable.log2Bytes = log2Bytes;
    transpositionTable.indexMask = indexMaskForLog2(log2Bytes);
    transpositionTable.written = false;
    return true;
}

}  // namespace

int32_t hashLog2ForMegabytes(int32_t megabytes) {
    if (megabytes < MinHashMb) megabytes = MinHashMb;
    if (megabytes > MaxHashMb) megabytes = MaxHashMb;
    const uint64_t wanted = static_cast<uint64_t>(megabytes) << 20;
    int32_t k = 0;
    while ((uint64_t{1} << k) < wanted) ++k;
    return k;
}

uint64_t indexMaskForLog2(int32_t log2Bytes) {
    const uint64_t slots = uint64_t{1} << (log2Bytes - 4);
    return (slots - 1) & ~uint64_t{BucketSlots - 1};
}

void allocateHash() {
    if (!allocateLog2(DefaultHashLog2)) {
        // Without its table the engine cannot search at all.
        std::abort();
    }
}

bool resizeHash(int32_t megabytes) { return allocateLog2(hashLog2ForMegabytes(megabytes)); }

void clearHash() {
    if (!transpositionTable.written) return;
    std::memset(transpositionTable.entries, 0, hashBytes());
    transpositionTable.written = false;
}

int32_t hashFullPermille(uint8_t age) {
    constexpr int32_t Sample = 1000;
    int32_t used = 0;
    for (int32_t i = 0; i < Sample; ++i) {
        const HashEntry& slot = transpositionTable.entries[i];
        if (slot.key != 0 && entryAge(slot) == age) ++used;
    }
    return used;
}

const HashEntry* probeHash(uint64_t key) {
    const HashEntry* bucket = transpositionTable.entries + (key & transpositionTable.indexMask);
    for (int32_t i = 0; i < BucketSlots; ++i) {
        if (bucket[i].key == key) return &bucket[i];
    }
    return nullptr;
}

void storeHash(uint64_t key, int32_t score, Move move, int32_t depth, uint8_t bound, uint8_t age) {
    if (depth < 0) depth = 0;
    if (depth > MaxStoredDepth) depth = MaxStoredDepth;
    const auto storedDepth = static_cast<uint8_t>(depth);
    const uint8_t flags = makeFlags(bound, age);
    // Written once per table: afterwards only read, so threads sharing the
    // table do not fight over its cache line.
    if (!transpositionTable.written) transpositionTable.written = true;
    HashEntry* bucket = transpositionTable.entries + (key & transpositionTable.indexMask);
    HashEntry* shallowest = nullptr;
    for (int32_t i = 0; i < BucketSlots; ++i) {
        HashEntry& slot = bucket[i];
        if (slot.key == key) {
            // The same position: the newer result wins whatever its depth; a
            // result without a move keeps the move found earlier.
            writeSlot(slot, key, score, move != NoMove ? move : slot.move, storedDepth, flags);
            return;
        }
        if (entryAge(slot) != age) {
            // Left by an earlier search: free to take.
            writeSlot(slot, key, score, move, storedDepth, flags);
            return;
        }
        if (shallowest == nullptr || slot.depth < shallowest->depth) shallowest = &slot;
    }
    // Every slot belongs to this search: give up the shallowest one, and only
    // for a result searched at least as deep.
    if (storedDepth >= shallowest->depth) writeSlot(*shallowest, key, score, move, storedDepth, flags);
}

}  // namespace quendrel
