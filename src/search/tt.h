#pragma once
// The transposition table: 16-byte slots in buckets of four (64 bytes, one
// cache line). A key's bucket starts at slot (key & indexMask); the full key
// is compared inside it. Replacement: the slot holding the same key, else the
// first slot of an earlier search, else the shallowest slot of this search if
// the new result is at least as deep. Mate scores are stored as they are:
// every score is relative to its own node.
//
// Every search thread reads and writes the table without a lock. A slot is
// two 64-bit words, each loaded and stored whole (relaxed atomics natively,
// plain moves in the browser: see platform/memory.h): the data word (score,
// move, depth, flags) and the key stored XOR the data word. Two threads writing
// one slot at once can leave the key word of one and the data word of the
// other; such a slot decodes to a key nobody stored and reads as a miss,
// never as another position's result.

#include <atomic>
#include <cstddef>
#include <thread>

#include "core/types.h"
#include "platform/memory.h"

namespace quendrel {

constexpr uint8_t UpperBound = 1;
constexpr uint8_t LowerBound = 2;
constexpr uint8_t Exact = 3;

// A slot's contents, decoded.
struct HashEntry {
    uint64_t key;
    int32_t score;
    Move move;
    uint8_t depth;  // whole plies
    uint8_t flags;  // bits 0-1 bound, bits 3-7 age
};

// A slot as stored; read and written only through loadSlot and saveSlot.
// The score takes 24 bits: every score the search stores is a window bound
// or a result within a few hundred units of the mate score, or an
// evaluation, all far inside +-2^23. The other 8 bits hold the table's
// epoch when the slot was written (see clearHash).
struct HashSlot {
    uint64_t keyWord;   // key ^ dataWord
    uint64_t dataWord;  // score bits 0-23, epoch 24-31, move 32-47, depth 48-55, flags 56-63
};
static_assert(sizeof(HashSlot) == 16);
constexpr int32_t StoredScoreLimit = 1 << 23;  // stored scores lie strictly inside +-this
static_assert(2 * MateScore < StoredScoreLimit);

inline uint8_t entryBound(const HashEntry& e) { return e.flags & 3; }
inline uint8_t entryAge(const HashEntry& e) { return e.flags >> 3; }

// The start-up table's pages, mapped by a thread of its own while the engine
// answers its first commands. The thread gets a copy of the block and only
// maps it, changing no byte, so a search may already store into the table
// meanwhile; everything else about the table stays with the engine's thread,
// which waits for the mapping (or cuts it short) before it clears, resizes
// or frees the block.
struct HashMapping {
    std::thread thread;
    std::atomic<bool> cancel{false};
    bool completed = false;  // written by the thread, read after joining it
};

// The table of one engine, shared by all its search threads; each Worker
// points at the table it searches with. It gives its block back (after
// stopping a mapping still running) when it goes.
struct TranspositionTable {
    SystemBlock block;  // zero-filled pages from the system
    HashSlot* slots = nullptr;
    int32_t log2Bytes = 0;
    uint64_t indexMask = 0;
    // False while every slot is zero. Set by the stores of every search
    // thread, so moved only as a relaxed atomic.
    bool written = false;
    // The age of the search now running (0..31), stamped on what it stores:
    // slots of other ages are free to replace. Moved on once per search,
    // before any thread starts, and back to 0 for a new game.
    uint8_t age = 0;
    // True once every page of the block is backed by memory. A new block's
    // pages are mapped as they are first touched; until they all are, a
    // search stops for a page fault at each new page it writes.
    bool resident = false;
    // Stamped on every slot written; a clear moves it on, which leaves every
    // slot of the epochs before reading empty. Moved only while no search
    // runs.
    uint8_t epoch = 0;
    HashMapping mapping;

    TranspositionTable() = default;
    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;
    ~TranspositionTable();
};

// A slot of an earlier epoch reads as an all-zero slot does.
HashEntry loadSlot(const TranspositionTable& table, const HashSlot& slot);
// Stamps the table's epoch on the slot, and marks the table as written.
void saveSlot(TranspositionTable& table, HashSlot& slot, const HashEntry& e);

constexpr int32_t DefaultHashLog2 = 25;
constexpr int32_t MinHashMb = 1;
constexpr int32_t MaxHashMb = 8192;
constexpr int32_t BucketSlots = 4;
constexpr int32_t MaxStoredDepth = 255;  // the slot's depth field is 8 bits

// The start-up size, its pages not yet mapped. Without a table the engine
// cannot search at all: a failure aborts.
void allocateHash(TranspositionTable& table);
// Maps the table's pages on a thread of its own, so that the engine answers
// "uci" at once and its first search does not stop at every page it writes
// (with transparent huge pages each first touch of 2 MB can stall for
// compaction). The mapping changes no byte, so a search may store into the
// table while it runs; a resize cuts it short (within a 2 MB piece) and
// replaces the block, and a clear waits for it.
// A browser build has nothing to map and starts no thread.
void mapHashInBackground(TranspositionTable& table);
// Waits until the mapping is done; a table mapped whole is then resident.
// "isready" waits here too, so that a GUI's first search after "readyok"
// finds the table ready.
void finishHashMapping(TranspositionTable& table);
// Rounds up to a power of two. On a failed allocation the old table stays
// and false is returned. The new table's memory is not touched here: a clear
// maps it.
bool resizeHash(TranspositionTable& table, int32_t megabytes);

// Clearing leaves every slot reading empty (as an all-zero slot) and every
// page of the table resident. A written table moves on to the next epoch,
// at no cost whatever its size; once in 256 clears the epochs run out and
// the table is zeroed instead, so that no slot of an old epoch can pass for
// one of the new. A new table has its pages mapped (which leaves them zero).
// A table that is resident and unwritten needs neither.
bool hashNeedsClearing(TranspositionTable& table);
// Whether the clear now due writes or maps memory (a zeroing or a new
// table's pages), work worth sharing out among threads.
bool hashClearTouchesMemory(TranspositionTable& table);
void clearHash(TranspositionTable& table);
// The part-th of `parts` equal shares of a clear's memory work, so that
// several threads can clear a large table together while no search runs;
// once every share is done, markHashCleared records that the table is clear
// (and moves the epoch on).
void clearHashPart(TranspositionTable& table, int32_t part, int32_t parts);
void markHashCleared(TranspositionTable& table);

// A new search begins: its stores carry the next age.
void startSearchAge(TranspositionTable& table);
// A new game: the age starts again from 0.
void resetHashAge(TranspositionTable& table);

// True when the key's bucket holds the key; its contents are then copied
// into out.
bool probeHash(const TranspositionTable& table, uint64_t key, HashEntry& out);
// Starts loading the key's bucket into the cache, so that a probe soon after
// does not wait for memory.
inline void prefetchHash(const TranspositionTable& table, uint64_t key) {
    __builtin_prefetch(table.slots + (key & table.indexMask));
}
// Depths outside 0..255 are clamped into the 8-bit field.
void storeHash(TranspositionTable& table, uint64_t key, int32_t score, Move move, int32_t depth, uint8_t bound);

// The share of the table, in thousandths, that the search now running has
// written, sampled from the first 1000 slots.
int32_t hashFullPermille(const TranspositionTable& table);

inline size_t hashBytes(const TranspositionTable& table) { return size_t{1} << table.log2Bytes; }

// The size arithmetic of a resize, without allocating: the smallest k with
// 2^k >= megabytes * 2^20 (megabytes clamped to MinHashMb..MaxHashMb), and
// the bucket index mask of a 2^k-byte table (2^(k-4) slots, the two lowest
// bits cleared so that every bucket starts on a multiple of four slots).
int32_t hashLog2ForMegabytes(int32_t megabytes);
uint64_t indexMaskForLog2(int32_t log2Bytes);

}  // namespace quendrel
