#include "search/tt.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

namespace quendrel {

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

void encodeSlot(TranspositionTable& table, HashSlot& slot, const HashEntry& e, uint8_t epoch) {
    // Written once per table: afterwards only read, so threads sharing the
    // table do not fight over its cache line.
    if (!__atomic_load_n(&table.written, __ATOMIC_RELAXED)) {
        __atomic_store_n(&table.written, true, __ATOMIC_RELAXED);
    }
    constexpr uint32_t ScoreMask = (uint32_t{1} << ScoreBits) - 1;
    const uint64_t data = uint64_t{static_cast<uint32_t>(e.score) & ScoreMask} | uint64_t{epoch} << EpochShift |
                          uint64_t{e.move} << MoveShift | uint64_t{e.depth} << DepthShift |
                          uint64_t{e.flags} << FlagsShift;
    storeSharedWord(slot.dataWord, data);
    storeSharedWord(slot.keyWord, e.key ^ data);
}

void writeSlot(TranspositionTable& table, HashSlot& slot, uint64_t key, int32_t score, Move move, uint8_t depth,
               uint8_t flags, uint8_t epoch) {
    encodeSlot(table, slot, HashEntry{key, score, move, depth, flags}, epoch);
}

// The epochs have run out: the next clear zeroes the table.
bool zeroingDue(const TranspositionTable& table) { return table.written && table.epoch == LastEpoch; }

// Waits for the mapping to end. Returns whether every page was mapped.
bool joinMapping(HashMapping& mapping) {
    if (!mapping.thread.joinable()) return false;
    mapping.thread.join();
    return mapping.completed;
}

// Ends the mapping at the next piece; afterwards the block is the
// engine's alone. Returns whether every page was mapped.
bool stopMapping(HashMapping& mapping) {
    if (!mapping.thread.joinable()) return false;
    mapping.cancel.store(true, std::memory_order_relaxed);
    return joinMapping(mapping);
}

// Mapped a piece at a time (a huge page's worth), so that a resize waits at
// most for one piece before it can give the block back.
void mapInPieces(SystemBlock block, HashMapping* mapping) {
    constexpr size_t PieceBytes = size_t{2} << 20;
    for (size_t at = 0; at < block.bytes; at += PieceBytes) {
        if (mapping->cancel.load(std::memory_order_relaxed)) return;
        prefaultSystemBlock(block, at, std::min(PieceBytes, block.bytes - at));
    }
    mapping->completed = true;
}

// Replaces the table by a zeroed one of 2^k bytes; keeps the old one when
// the memory cannot be had. The block starts on a page boundary, so every
// 64-byte bucket sits on one cache line.
bool allocateLog2(TranspositionTable& table, int32_t log2Bytes) {
    // The old block may be given back below: its mapping stops first.
    if (stopMapping(table.mapping)) table.resident = true;
    const uint64_t bytes = uint64_t{1} << log2Bytes;
    if (bytes > std::numeric_limits<size_t>::max()) return false;
    SystemBlock block = allocateSystemBlock(static_cast<size_t>(bytes));
    if (block.base == nullptr) return false;
    releaseSystemBlock(table.block);
    table.block = block;
    table.slots = static_cast<HashSlot*>(block.base);
    table.log2Bytes = log2Bytes;
    table.indexMask = indexMaskForLog2(log2Bytes);
    table.written = false;
    table.resident = false;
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

TranspositionTable::~TranspositionTable() {
    stopMapping(mapping);
    releaseSystemBlock(block);
}

void allocateHash(TranspositionTable& table) {
    if (!allocateLog2(table, DefaultHashLog2)) {
        // Without its table the engine cannot search at all.
        std::abort();
    }
}

void mapHashInBackground(TranspositionTable& table) {
    // The browser's block comes zeroed from the allocator: nothing to map.
    if (!systemBlocksMappedOnTouch()) return;
    HashMapping& mapping = table.mapping;
    if (mapping.thread.joinable() || table.resident) return;
    mapping.cancel.store(false, std::memory_order_relaxed);
    mapping.completed = false;
    try {
        mapping.thread = std::thread(mapInPieces, table.block, &mapping);
    } catch (const std::system_error&) {
        // No thread to be had: the first clear maps the pages, as without this.
    }
}

void finishHashMapping(TranspositionTable& table) {
    if (joinMapping(table.mapping)) table.resident = true;
}

bool resizeHash(TranspositionTable& table, int32_t megabytes) {
    return allocateLog2(table, hashLog2ForMegabytes(megabytes));
}

HashEntry loadSlot(const TranspositionTable& table, const HashSlot& slot) { return decodeSlot(slot, table.epoch); }

void saveSlot(TranspositionTable& table, HashSlot& slot, const HashEntry& e) {
    encodeSlot(table, slot, e, table.epoch);
}

bool hashNeedsClearing(TranspositionTable& table) {
    finishHashMapping(table);
    return table.written || !table.resident;
}

bool hashClearTouchesMemory(TranspositionTable& table) {
    return hashNeedsClearing(table) && (!table.resident || zeroingDue(table));
}

void clearHash(TranspositionTable& table) {
    if (!hashNeedsClearing(table)) return;
    clearHashPart(table, 0, 1);
    markHashCleared(table);
}

void clearHashPart(TranspositionTable& table, int32_t part, int32_t parts) {
    const size_t slots = hashBytes(table) / sizeof(HashSlot);
    const size_t first = slots * static_cast<size_t>(part) / static_cast<size_t>(parts);
    const size_t last = slots * static_cast<size_t>(part + 1) / static_cast<size_t>(parts);
    const size_t bytes = (last - first) * sizeof(HashSlot);
    if (zeroingDue(table)) {
        std::memset(static_cast<void*>(table.slots + first), 0, bytes);
    } else if (!table.resident) {
        prefaultSystemBlock(table.block, first * sizeof(HashSlot), bytes);
    }
}

void markHashCleared(TranspositionTable& table) {
    if (table.written) {
        // A zeroed table may start the epochs again: no slot holds an old one.
        table.epoch = zeroingDue(table) ? 0 : static_cast<uint8_t>(table.epoch + 1);
    }
    table.written = false;
    table.resident = true;
}

void startSearchAge(TranspositionTable& table) {
    // No wait for a mapping still running: the search's stores go in beside
    // it (a short first budget would otherwise go by waiting for pages the
    // search may never touch).
    table.age = static_cast<uint8_t>((table.age + 1) % HashAgeCount);
}

void resetHashAge(TranspositionTable& table) { table.age = 0; }

int32_t hashFullPermille(const TranspositionTable& table) {
    const uint8_t age = table.age;
    const uint8_t epoch = table.epoch;
    constexpr int32_t Sample = 1000;
    int32_t used = 0;
    for (int32_t i = 0; i < Sample; ++i) {
        const HashEntry slot = decodeSlot(table.slots[i], epoch);
        if (slot.key != 0 && entryAge(slot) == age) ++used;
    }
    return used;
}

bool probeHash(const TranspositionTable& table, uint64_t key, HashEntry& out) {
    const HashSlot* bucket = table.slots + (key & table.indexMask);
    const uint8_t epoch = table.epoch;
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

void storeHash(TranspositionTable& table, uint64_t key, int32_t score, Move move, int32_t depth, uint8_t bound) {
    const uint8_t age = table.age;
    const uint8_t epoch = table.epoch;
    if (depth < 0) depth = 0;
    if (depth > MaxStoredDepth) depth = MaxStoredDepth;
    const auto storedDepth = static_cast<uint8_t>(depth);
    const uint8_t flags = makeFlags(bound, age);
    HashSlot* bucket = table.slots + (key & table.indexMask);
    HashSlot* shallowest = nullptr;
    uint8_t shallowestDepth = 0;
    for (int32_t i = 0; i < BucketSlots; ++i) {
        HashSlot& slot = bucket[i];
        const HashEntry held = decodeSlot(slot, epoch);
        if (held.key == key) {
            // The same position: the newer result wins whatever its depth; a
            // result without a move keeps the move found earlier.
            writeSlot(table, slot, key, score, move != NoMove ? move : held.move, storedDepth, flags, epoch);
            return;
        }
        if (entryAge(held) != age) {
            // Left by an earlier search: free to take.
            writeSlot(table, slot, key, score, move, storedDepth, flags, epoch);
            return;
        }
        if (shallowest == nullptr || held.depth < shallowestDepth) {
            shallowest = &slot;
            shallowestDepth = held.depth;
        }
    }
    // Every slot belongs to this search: give up the shallowest one, and only
    // for a result searched at least as deep.
    if (storedDepth >= shallowestDepth) writeSlot(table, *shallowest, key, score, move, storedDepth, flags, epoch);
}

}  // namespace quendrel
