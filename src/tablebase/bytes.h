#pragma once
// Reading the table files' integers wherever they stand. The files mix
// little-endian header fields with big-endian code streams, and nothing in
// them is aligned for the reader, so every load is assembled from bytes:
// the same result on every processor, and the compilers turn each into one
// load (with a byte swap where the orders differ).

#include <cstdint>

namespace quendrel::tb {

inline uint16_t loadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t loadLe32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline uint32_t loadBe32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline uint64_t loadBe64(const uint8_t* p) { return (uint64_t{loadBe32(p)} << 32) | loadBe32(p + 4); }

}  // namespace quendrel::tb
