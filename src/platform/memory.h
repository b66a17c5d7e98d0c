#pragma once
// Large zero-filled blocks straight from the operating system. The pages are
// mapped on first touch, so asking for a big table costs almost nothing until
// it is used, unless the caller has them all mapped at once beforehand
// (prefaultSystemBlock). Where the system offers them the block is backed by
// large pages (transparent huge pages on Linux, large pages on Windows when
// the process holds the privilege), which saves most of the
// address-translation misses of random access into a big table. WebAssembly,
// which has no pages to map, gets a zeroed block from the allocator.
//
// One implementation per platform, each in its own file, and the build
// compiles the target's own: memory_posix.cpp (mmap), memory_windows.cpp
// (VirtualAlloc) and memory_web.cpp (the allocator).

#include <cstddef>
#include <cstdint>

namespace quendrel {

struct SystemBlock {
    void* base = nullptr;  // null when the request failed
    size_t bytes = 0;      // as mapped: the request rounded up to whole pages
    bool largePages = false;
};

// Every byte reads zero. A failed request returns a block with a null base.
SystemBlock allocateSystemBlock(size_t bytes);
// Gives the block back; an empty block is ignored.
void releaseSystemBlock(SystemBlock& block);

// Backs bytes [offset, offset + bytes) of a block with memory now (large
// pages where the block has them), so that the accesses that follow do not
// each stop for a page fault. No byte changes: a block not yet written still
// reads zero, and another thread may read and write the block's 64-bit words
// atomically meanwhile (a search storing into a table still being mapped).
// Several threads may prepare disjoint ranges at once.
void prefaultSystemBlock(const SystemBlock& block, size_t offset, size_t bytes);

// A write access to the 8-byte-aligned word at p that leaves it as it is, so
// that its page is mapped writable whoever else is using the word.
inline void touchPageForWrite(void* p) { __atomic_fetch_or(static_cast<unsigned long long*>(p), 0ull, __ATOMIC_RELAXED); }

// Whether a new block's pages are backed by memory only when first touched
// (or prefaulted): true where the system maps them, false in the browser,
// whose allocator has already written every byte.
bool systemBlocksMappedOnTouch();

// A 64-bit word that other threads read and write at the same time, moved
// whole. No ordering is promised beyond that. (The compilers' atomic
// built-ins: std::atomic_ref is missing from the browser build's standard
// library.)
#if defined(__wasm__)
// WebAssembly's atomics are all sequentially consistent: a relaxed store
// becomes a locked exchange, a full fence on every word written. A plain
// aligned 64-bit access is one move of the whole word in what a 64-bit
// browser compiles it to; volatile keeps the compiler from splitting,
// repeating or dropping it.
inline uint64_t loadSharedWord(const uint64_t& word) { return *reinterpret_cast<const volatile uint64_t*>(&word); }

inline void storeSharedWord(uint64_t& word, uint64_t value) { *reinterpret_cast<volatile uint64_t*>(&word) = value; }
#else
inline uint64_t loadSharedWord(const uint64_t& word) { return __atomic_load_n(&word, __ATOMIC_RELAXED); }

inline void storeSharedWord(uint64_t& word, uint64_t value) { __atomic_store_n(&word, value, __ATOMIC_RELAXED); }
#endif

}  // namespace quendrel
