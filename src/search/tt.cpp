#include "search/tt.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

namespace quendrel {

TranspositionTable transpositionTable;

namespace {

uint8_t makeFlags(uint8_t bound, uint8_t age) { return static_cast<uint8_t>(bound | (age << 3)); }

constexpr int32_t HashAgeCount = 32;  // the age field is five bits
constexpr int32_t MoveShift = 32;
constexpr int32_t DepthShift = 48;
constexpr int32_t FlagsShift = 56;

void writeSlot(HashSlot& slot, uint64_t key, int32_t score, Move move, uint8_t depth, uint8_t flags) {
    saveSlot(slot, HashEntry{key, score, move, depth, flags});
}

// The start-up table's pages, mapped by a thread of its own while the engine
// answers its first commands. The thread gets a copy of the block and only
// maps it, changing no byte, so a search may already store into the table
// meanwhile; everything else about the table stays with the engine's thread,
// which waits for the mapping (or cuts it short) before it clears, resizes
// or frees the block.
struct BackgroundMapping {
    std::thread thread;
    std::atomic<bool> cancel{false};
    bool completed = false;  // written by the thread, read after joining it

    ~BackgroundMapping() { stop(); }

    // Ends the mapping at the next piece; afterwards the block is the
    // engine's alone. Returns whether every page was mapped.
    bool stop() {
        if (!thread.joinable()) return false;
        cancel.store(true, std::memory_order_relaxed);
        return join();
    }

    bool join() {
        if (!thread.joinable()) return false;
        thread.join();
        return completed;
    }
};

BackgroundMapping mapping;

// Mapped a piece at a time (a huge page's worth), so that a resize waits at
// most for one piece before it can give the block back.
void mapInPieces(SystemBlock block) {
    constexpr size_t PieceBytes = size_t{2} << 20;
    for (size_t at = 0; at < block.bytes; at += PieceBytes) {
        if (mapping.cancel.load(std::memory_order_relaxed)) return;
        prefaultSystemBlock(block, at, std::min(PieceBytes, block.bytes - at));
    }
    mapping.completed = true;
}

// Replaces the table by a zeroed one of 2^k bytes; keeps the old one when
// the memory cannot be had. The block starts on a page boundary, so every
// 64-byte bucket sits on one cache line.
bool allocateLog2(int32_t log2Bytes) {
    // The old block may be given back below: its mapping stops first.
    if (mapping.stop()) transpositionTable.resident = true;
    const uint64_t bytes = uint64_t{1} << log2Bytes;
    if (bytes > std::numeric_limits<size_t>::max()) return false;
    SystemBlock block = allocateSystemBlock(static_cast<size_t>(bytes));
    if (block.base == nullptr) return false;
    releaseSystemBlock(transpositionTable.block);
    transpositionTable.block = block;
    transpositionTable.slots = static_cast<HashSlot*>(block.base);
    transpositionTable.log2Bytes = log2Bytes;
    transpositionTable.indexMask = indexMaskForLog2(log2Bytes);
    transpositionTable.written = false;
    transpositionTable.resident = false;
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

void mapHashInBackground() {
    // The browser's block comes zeroed from the allocator: nothing to map.
    if (!systemBlocksMappedOnTouch()) return;
    if (mapping.thread.joinable() || transpositionTable.resident) return;
    mapping.cancel.store(false, std::memory_order_relaxed);
    mapping.completed = false;
    try {
        mapping.thread = std::thread(mapInPieces, transpositionTable.block);
    } catch (const std::system_error&) {
        // No thread to be had: the first clear maps the pages, as without this.
    }
}

void finishHashMapping() {
    if (mapping.join()) transpositionTable.resident = true;
}

bool resizeHash(int32_t megabytes) { return allocateLog2(hashLog2ForMegabytes(megabytes)); }

// Other threads read and write the same words: each is moved whole, with no
// ordering beyond that. The key XOR data check catches a slot mixed from two
// stores (or a word torn all the same in the browser).
HashEntry loadSlot(const HashSlot& slot) {
    const uint64_t data = loadSharedWord(slot.dataWord);
    const uint64_t key = loadSharedWord(slot.keyWord) ^ data;
    return HashEntry{key, static_cast<int32_t>(static_cast<uint32_t>(data)), static_cast<Move>(data >> MoveShift),
                     static_cast<uint8_t>(data >> DepthShift), static_cast<uint8_t>(data >> FlagsShift)};
}

void saveSlot(HashSlot& slot, const HashEntry& e) {
    // Written once per table: afterwards only read, so threads sharing the
    // table do not fight over its cache line.
    if (!__atomic_load_n(&transpositionTable.written, __ATOMIC_RELAXED)) {
        __atomic_store_n(&transpositionTable.written, true, __ATOMIC_RELAXED);
    }
    const uint64_t data = uint64_t{static_cast<uint32_t>(e.score)} | uint64_t{e.move} << MoveShift |
                          uint64_t{e.depth} << DepthShift | uint64_t{e.flags} << FlagsShift;
    storeSharedWord(slot.dataWord, data);
    storeSharedWord(slot.keyWord, e.key ^ data);
}

bool hashNeedsClearing() {
    finishHashMapping();
    return transpositionTable.written || !transpositionTable.resident;
}

void clearHash() {
    if (!hashNeedsClearing()) return;
    clearHashPart(0, 1);
    markHashCleared();
}

void clearHashPart(int32_t part, int32_t parts) {
    const size_t slots = hashBytes() / sizeof(HashSlot);
    const size_t first = slots * static_cast<size_t>(part) / static_cast<size_t>(parts);
    const size_t last = slots * static_cast<size_t>(part + 1) / static_cast<size_t>(parts);
    const size_t bytes = (last - first) * sizeof(HashSlot);
    if (transpositionTable.written) {
        std::memset(static_cast<void*>(transpositionTable.slots + first), 0, bytes);
    } else {
        prefaultSystemBlock(transpositionTable.block, first * sizeof(HashSlot), bytes);
    }
}

void markHashCleared() {
    transpositionTable.written = false;
    transpositionTable.resident = true;
}

void startSearchAge() {
    // No wait for a mapping still running: the search's stores go in beside
    // it (a short first budget would otherwise go by waiting for pages the
    // search may never touch).
    transpositionTable.age = static_cast<uint8_t>((transpositionTable.age + 1) % HashAgeCount);
}

void resetHashAge() { transpositionTable.age = 0; }

int32_t hashFullPermille() {
    const uint8_t age = transpositionTable.age;
    constexpr int32_t Sample = 1000;
    int32_t used = 0;
    for (int32_t i = 0; i < Sample; ++i) {
        const HashEntry slot = loadSlot(transpositionTable.slots[i]);
        if (slot.key != 0 && entryAge(slot) == age) ++used;
    }
    return used;
}

bool probeHash(uint64_t key, HashEntry& out) {
    const HashSlot* bucket = transpositionTable.slots + (key & transpositionTable.indexMask);
    for (int32_t i = 0; i < BucketSlots; ++i) {
        const HashEntry e = loadSlot(bucket[i]);
        if (e.key == key) {
            out = e;
            return true;
        }
    }
    return false;
}

void storeHash(uint64_t key, int32_t score, Move move, int32_t depth, uint8_t bound) {
    const uint8_t age = transpositionTable.age;
    if (depth < 0) depth = 0;
    if (depth > MaxStoredDepth) depth = MaxStoredDepth;
    const auto storedDepth = static_cast<uint8_t>(depth);
    const uint8_t flags = makeFlags(bound, age);
    HashSlot* bucket = transpositionTable.slots + (key & transpositionTable.indexMask);
    HashSlot* shallowest = nullptr;
    uint8_t shallowestDepth = 0;
    for (int32_t i = 0; i < BucketSlots; ++i) {
        HashSlot& slot = bucket[i];
        const HashEntry held = loadSlot(slot);
        if (held.key == key) {
            // The same position: the newer result wins whatever its depth; a
            // result without a move keeps the move found earlier.
            writeSlot(slot, key, score, move != NoMove ? move : held.move, storedDepth, flags);
            return;
        }
        if (entryAge(held) != age) {
            // Left by an earlier search: free to take.
            writeSlot(slot, key, score, move, storedDepth, flags);
            return;
        }
        if (shallowest == nullptr || held.depth < shallowestDepth) {
            shallowest = &slot;
            shallowestDepth = held.depth;
        }
    }
    // Every slot belongs to this search: give up the shallowest one, and only
    // for a result searched at least as deep.
    if (storedDepth >= shallowestDepth) writeSlot(*shallowest, key, score, move, storedDepth, flags);
}

}  // namespace quendrel
