#pragma once
// The compressed value streams of a table file. Every stream holds the
// values of one side to move (and, in tables with pawns, one file of the
// leading pawn) in index order, cut into blocks of equal byte size. Within a
// block the values are written as a canonical Huffman code over symbols,
// and each symbol stands for a run of values built by pairing: a symbol is
// either one value or the pair of two earlier symbols. A sparse index gives,
// every `span` indices, the block and the offset within it, and a table of
// per-block value counts walks from there to the block that holds an index.
//
// Everything read from the file is checked before it is used as a size or
// an offset: a damaged file makes parsing or a lookup fail, never read
// outside the mapping.

#include <cstdint>
#include <vector>

namespace quendrel::tb {

// Stream flags (the first byte of each stream's description).
constexpr uint8_t FlagBlackToMove = 1;  // DTZ: the side to move the stream holds
constexpr uint8_t FlagMapped = 2;       // DTZ: values index a per-result map
constexpr uint8_t FlagWinPlies = 4;     // DTZ: wins are counted in plies, not moves
constexpr uint8_t FlagLossPlies = 8;    // DTZ: losses likewise
constexpr uint8_t FlagWideMap = 16;     // DTZ: the map has 16-bit entries
constexpr uint8_t FlagSingleValue = 128;  // every position has the same value

constexpr int32_t MaxMen = 7;
constexpr int32_t MaxCodeLength = 32;

struct Stream {
    // How a position becomes an index into this stream: the pieces in the
    // order they are encoded (piece codes in the table's colours), their
    // grouping, and each group's factor in the mixed-radix index.
    uint8_t pieces[MaxMen] = {};
    uint8_t groupLength[MaxMen + 1] = {};  // zero after the last group
    uint64_t groupFactor[MaxMen + 1] = {};
    uint64_t indexCount = 0;

    uint8_t flags = 0;
    uint8_t singleValue = 0;
    uint32_t blockBytes = 0;
    uint64_t span = 0;
    uint32_t blockCount = 0;   // blocks with data
    uint32_t lengthCount = 0;  // entries in the per-block count table
    uint64_t sparseCount = 0;
    int32_t minLength = 0;
    int32_t maxLength = 0;
    const uint8_t* firstSymbol = nullptr;  // per code length: its lowest symbol (16 bits)
    uint64_t codeBase[MaxCodeLength + 1] = {};  // per code length: its first code, left-aligned
    uint32_t symbolCount = 0;
    const uint8_t* pairs = nullptr;  // per symbol: two 12-bit children
    std::vector<uint32_t> runLength;  // per symbol: the values it stands for, minus one
    const uint8_t* sparse = nullptr;
    const uint8_t* blockLengths = nullptr;
    const uint8_t* blocks = nullptr;

    // DTZ maps: where each result's list starts (in entries from the map's
    // start) and how long it is. Results: win, loss, cursed win, blessed loss.
    uint32_t mapStart[4] = {};
    uint32_t mapLength[4] = {};
};

// Reads a stream's description at p (the sizes, the code and the pairing)
// into `s`, whose indexCount must already be set. Returns the first byte
// after it, or null when it does not fit before `end` or does not make sense.
const uint8_t* readStreamDescription(Stream& s, const uint8_t* p, const uint8_t* end);

// Bytes the stream's sparse index, block counts and blocks take.
inline uint64_t sparseBytes(const Stream& s) { return s.sparseCount * 6; }
inline uint64_t lengthBytes(const Stream& s) { return uint64_t{s.lengthCount} * 2; }
inline uint64_t blockBytes(const Stream& s) { return uint64_t{s.blockCount} * s.blockBytes; }

// The value stored at index. False when the index is out of range or the
// stream turns out damaged on the way.
bool decodeValue(const Stream& s, uint64_t index, int32_t& value);

}  // namespace quendrel::tb
