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
constexpr int32_t ScoreBits = 24;
constexpr int32_t EpochShift = 24;
constexpr uint8_t LastEpoch = 255;  // the epoch field is eight bits
constexpr int32_t MoveShift = 32;
constexpr int32_t DepthShift = 48;
constexpr int32_t FlagsShift = 56;

uint8_t epochOf(uint64_t data) { return static_cast<uint8_t>(data >> EpochShift); }

// The entry of a slot of this epoch holding key, from its data word.
HashEntry entryOf(uint64_t key, uint64_t data) {
    // The score's 24 bits, sign-extended.
    const int32_t score = static_cast<int32_t>(static_cast<uint32_t>(data) << (32 - ScoreBits)) >> (32 - ScoreBits);
    return HashEntry{key, score, static_cast<Move>(data >> MoveShift), static_cast<uint8_t>(data >> DepthShift),
                     static_cast<uint8_t>(data >> FlagsShift)};
}

// Other threads read and write the same words: each is moved whole, with no
// ordering beyond that. The key XOR data check catches a slot mixed from two
// stores (or a word torn all the same in the browser). A slot of another
// epoch decodes as the all-zero slot does (key 0, everything else 0), so
// that a cleared table is read, replaced and sampled exactly as a zeroed one.
HashEntry decodeSlot(const HashSlot& slot, uint8_t epoch) {
    const uint64_t data = loadSharedWord(slot.dataWord);
    if (epochOf(data) != epoch) return HashEntry{0, 0, NoMove, 0, 0};
    return entryOf(loadSharedWord(slot.keyWord) ^ data, data);
}

void encodeSlot(HashSlot& slot, const HashEntry& e, uint8_t epoch) {
    // Written once per table: afterwards only read, so threads sharing the
    // table do not fight over its cache line.
    if (!__atomic_load_n(&transpositionTable.written, __ATOMIC_RELAXED)) {
        __atomic_store_n(&transpositionTable.written, true, __ATOMIC_RELAXED);
    }
    constexpr uint32_t ScoreMask = (uint32_t{1} << ScoreBits) - 1;
    const uint64_t data = uint64_t{static_cast<uint32_t>(e.score) & ScoreMask} | uint64_t{epoch} << EpochShift |
                          uint64_t{e.move} << MoveShift | uint64_t{e.depth} << DepthShift |
                          uint64_t{e.flags} << FlagsShift;
    storeSharedWord(slot.dataWord, data);
    storeSharedWord(slot.keyWord, e.key ^ data);
}

void writeSlot(HashSlot& slot, uint64_t key, int32_t score, Move move, uint8_t depth, uint8_t flags, uint8_t epoch) {
    encodeSlot(slot, HashEntry{key, score, move, depth, flags}, epoch);
}

// The epochs have run out: the next clear zeroes the table.
bool zeroingDue() { return transpositionTable.written && transpositionTable.epoch == LastEpoch; }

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

HashEntry loadSlot(const HashSlot& slot) { return decodeSlot(slot, transpositionTable.epoch); }

void saveSlot(HashSlot& slot, const HashEntry& e) { encodeSlot(slot, e, transpositionTable.epoch); }

bool hashNeedsClearing() {
    finishHashMapping();
    return transpositionTable.written || !transpositionTable.resident;
}

bool hashClearTouchesMemory() { return hashNeedsClearing() && (!transpositionTable.resident || zeroingDue()); }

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
    if (zeroingDue()) {
        std::memset(static_cast<void*>(transpositionTable.slots + first), 0, bytes);
    } else if (!transpositionTable.resident) {
        prefaultSystemBlock(transpositionTable.block, first * sizeof(HashSlot), bytes);
    }
}

void markHashCleared() {
    if (transpositionTable.written) {
        // A zeroed table may start the epochs again: no slot holds an old one.
        transpositionTable.epoch = zeroingDue() ? 0 : static_cast<uint8_t>(transpositionTable.epoch + 1);
    }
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
    const uint8_t epoch = transpositionTable.epoch;
    constexpr int32_t Sample = 1000;
    int32_t used = 0;
    for (int32_t i = 0; i < Sample; ++i) {
        const HashEntry slot = decodeSlot(transpositionTable.slots[i], epoch);
        if (slot.key != 0 && entryAge(slot) == age) ++used;
    }
    return used;
}

bool probeHash(uint64_t key, HashEntry& out) {
    const HashSlot* bucket = transpositionTable.slots + (key & transpositionTable.indexMask);
    const uint8_t epoch = transpositionTable.epoch;
    if (key == 0) [[unlikely]] {
        // Only here can a slot of an old epoch, read as an all-zero one, match.
        for (int32_t i = 0; i < BucketSlots; ++i) {
            const HashEntry e = decodeSlot(bucket[i], epoch);
            if (e.key == key) {
                out = e;
                return true;
            }
        }
        return false;
    }
    // Any other key matches only a slot of this epoch that holds it: the
    // epoch is looked at once the key words agree.
    for (int32_t i = 0; i < BucketSlots; ++i) {
        const uint64_t data = loadSharedWord(bucket[i].dataWord);
        if ((loadSharedWord(bucket[i].keyWord) ^ data) == key && epochOf(data) == epoch) {
            out = entryOf(key, data);
            return true;
        }
    }
    return false;
}

void storeHash(uint64_t key, int32_t score, Move move, int32_t depth, uint8_t bound) {
    const uint8_t age = transpositionTable.age;
    const uint8_t epoch = transpositionTable.epoch;
    if (depth < 0) depth = 0;
    if (depth > MaxStoredDepth) depth = MaxStoredDepth;
    const auto storedDepth = static_cast<uint8_t>(depth);
    const uint8_t flags = makeFlags(bound, age);
    HashSlot* bucket = transpositionTable.slots + (key & transpositionTable.indexMask);
    HashSlot* shallowest = nullptr;
    uint8_t shallowestDepth = 0;
    for (int32_t i = 0; i < BucketSlots; ++i) {
        HashSlot& slot = bucket[i];
        const HashEntry held = decodeSlot(slot, epoch);
        if (held.key == key) {
            // The same position: the newer result wins whatever its depth; a
            // result without a move keeps the move found earlier.
            writeSlot(slot, key, score, move != NoMove ? move : held.move, storedDepth, flags, epoch);
            return;
        }
        if (entryAge(held) != age) {
            // Left by an earlier search: free to take.
            writeSlot(slot, key, score, move, storedDepth, flags, epoch);
            return;
        }
        if (shallowest == nullptr || held.depth < shallowestDepth) {
            shallowest = &slot;
            shallowestDepth = held.depth;
        }
    }
    // Every slot belongs to this search: give up the shallowest one, and only
    // for a result searched at least as deep.
    if (storedDepth >= shallowestDepth) writeSlot(*shallowest, key, score, move, storedDepth, flags, epoch);
}

}  // namespace quendrel
