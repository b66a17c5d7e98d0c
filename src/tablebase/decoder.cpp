#include "tablebase/decoder.h"

#include "tablebase/bytes.h"

namespace quendrel::tb {

namespace {

constexpr uint32_t NoChild = 0xFFF;
constexpr int32_t MaxBlockLog = 30;
constexpr int32_t MaxSpanLog = 40;

uint32_t leftChild(const Stream& s, uint32_t sym) {
    const uint8_t* p = s.pairs + 3 * sym;
    return p[0] | ((p[1] & 0xFu) << 8);
}

uint32_t rightChild(const Stream& s, uint32_t sym) {
    const uint8_t* p = s.pairs + 3 * sym;
    return (p[1] >> 4) | (uint32_t{p[2]} << 4);
}

bool isLeaf(const Stream& s, uint32_t sym) { return rightChild(s, sym) == NoChild; }

// The run length of every symbol, children before parents. The pairing is
// acyclic in a sound file; a cycle, or a child that is no symbol, fails.
bool computeRunLengths(Stream& s) {
    enum : uint8_t { Unseen, Open, Done };
    std::vector<uint8_t> state(s.symbolCount, Unseen);
    std::vector<uint32_t> stack;
    s.runLength.assign(s.symbolCount, 0);
    for (uint32_t root = 0; root < s.symbolCount; ++root) {
        if (state[root] == Done) continue;
        stack.push_back(root);
        while (!stack.empty()) {
            const uint32_t sym = stack.back();
            if (isLeaf(s, sym)) {
                state[sym] = Done;
                stack.pop_back();
                continue;
            }
            const uint32_t l = leftChild(s, sym);
            const uint32_t r = rightChild(s, sym);
            if (l >= s.symbolCount || r >= s.symbolCount) return false;
            if (state[sym] == Unseen) {
                state[sym] = Open;
                for (const uint32_t child : {l, r}) {
                    if (state[child] == Open) return false;
                    if (state[child] == Unseen) stack.push_back(child);
                }
                continue;
            }
            // Both children are done now (an open child would be a cycle).
            if (state[l] != Done || state[r] != Done) return false;
            const uint64_t run = uint64_t{s.runLength[l]} + s.runLength[r] + 1;
            if (run > 0xFFFFFFFFu) return false;
            s.runLength[sym] = static_cast<uint32_t>(run);
            state[sym] = Done;
            stack.pop_back();
        }
    }
    return true;
}

// The 32 bits at byte `at` of a block, reading zeros past its end: a code
// that ends at the block's last bit is still followed by a refill.
uint32_t refill(const uint8_t* block, uint32_t at, uint32_t blockBytes) {
    if (uint64_t{at} + 4 <= blockBytes) return loadBe32(block + at);
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i) v = (v << 8) | (at + i < blockBytes ? block[at + i] : 0);
    return v;
}

}  // namespace

const uint8_t* readStreamDescription(Stream& s, const uint8_t* p, const uint8_t* end) {
    auto fits = [&](uint64_t bytes) { return static_cast<uint64_t>(end - p) >= bytes; };
    if (!fits(1)) return nullptr;
    s.flags = *p++;
    if (s.flags & FlagSingleValue) {
        if (!fits(1)) return nullptr;
        s.singleValue = *p++;
        return p;
    }
    if (!fits(9)) return nullptr;
    const int32_t blockLog = p[0];
    const int32_t spanLog = p[1];
    const uint32_t padding = p[2];
    s.blockCount = loadLe32(p + 3);
    s.maxLength = p[7];
    s.minLength = p[8];
    p += 9;
    if (blockLog < 3 || blockLog > MaxBlockLog || spanLog < 1 || spanLog > MaxSpanLog) return nullptr;
    if (s.minLength < 1 || s.maxLength < s.minLength || s.maxLength > MaxCodeLength) return nullptr;
    if (uint64_t{s.blockCount} + padding > 0xFFFFFFFFu || s.blockCount == 0) return nullptr;
    s.blockBytes = uint32_t{1} << blockLog;
    s.span = uint64_t{1} << spanLog;
    s.lengthCount = s.blockCount + padding;
    s.sparseCount = (s.indexCount + s.span - 1) / s.span;

    const int32_t lengths = s.maxLength - s.minLength + 1;
    if (!fits(2 * uint64_t(lengths) + 2)) return nullptr;
    s.firstSymbol = p;
    p += 2 * lengths;
    // The codes are canonical, with longer codes numerically lower: the
    // longest start at 0, and the first code of each shorter length follows
    // the last code of the next longer one, with one bit less.
    s.codeBase[lengths - 1] = 0;
    for (int32_t i = lengths - 2; i >= 0; --i) {
        const uint64_t longerCount = uint64_t{loadLe16(s.firstSymbol + 2 * i)} - loadLe16(s.firstSymbol + 2 * (i + 1));
        s.codeBase[i] = (s.codeBase[i + 1] + longerCount) / 2;
    }
    for (int32_t i = 0; i < lengths; ++i) s.codeBase[i] <<= 64 - (s.minLength + i);

    s.symbolCount = loadLe16(p);
    p += 2;
    if (s.symbolCount == 0 || !fits(3 * uint64_t{s.symbolCount} + (s.symbolCount & 1))) return nullptr;
    s.pairs = p;
    p += 3 * s.symbolCount + (s.symbolCount & 1);
    if (!computeRunLengths(s)) return nullptr;
    return p;
}

bool decodeValue(const Stream& s, uint64_t index, int32_t& value) {
    if (index >= s.indexCount) return false;
    if (s.flags & FlagSingleValue) {
        value = s.singleValue;
        return true;
    }
    // The sparse entry for index's span holds the block and offset of the
    // span's middle index; from there step to the block that holds index.
    const uint64_t k = index / s.span;
    if (k >= s.sparseCount) return false;
    const uint8_t* entry = s.sparse + 6 * k;
    uint32_t block = loadLe32(entry);
    int64_t offset = int64_t{loadLe16(entry + 4)} + static_cast<int64_t>(index % s.span) -
                     static_cast<int64_t>(s.span / 2);
    if (block >= s.lengthCount) return false;
    while (offset < 0) {
        if (block == 0) return false;
        --block;
        offset += int64_t{loadLe16(s.blockLengths + 2 * uint64_t{block})} + 1;
    }
    for (int64_t here; offset > (here = loadLe16(s.blockLengths + 2 * uint64_t{block}));) {
        offset -= here + 1;
        if (++block >= s.lengthCount) return false;
    }
    if (block >= s.blockCount) return false;

    // Walk the block's codes until the symbol whose run covers offset.
    const uint8_t* start = s.blocks + uint64_t{block} * s.blockBytes;
    uint64_t bits = loadBe64(start);
    uint32_t at = 8;
    int32_t available = 64;
    uint32_t sym;
    for (;;) {
        int32_t i = 0;
        while (bits < s.codeBase[i]) ++i;  // the longest length's base is 0
        const int32_t length = s.minLength + i;
        sym = loadLe16(s.firstSymbol + 2 * i) + static_cast<uint32_t>((bits - s.codeBase[i]) >> (64 - length));
        if (sym >= s.symbolCount) return false;
        if (offset <= int64_t{s.runLength[sym]}) break;
        offset -= int64_t{s.runLength[sym]} + 1;
        bits <<= length;
        available -= length;
        if (available <= 32) {
            // Reading far past the block means the codes are damaged.
            if (at > s.blockBytes + 8) return false;
            available += 32;
            bits |= uint64_t{refill(start, at, s.blockBytes)} << (64 - available);
            at += 4;
        }
    }
    // Down the pairing to the single value at offset.
    while (s.runLength[sym] != 0) {
        const uint32_t l = leftChild(s, sym);
        if (offset <= int64_t{s.runLength[l]}) {
            sym = l;
        } else {
            offset -= int64_t{s.runLength[l]} + 1;
            sym = rightChild(s, sym);
        }
    }
    value = static_cast<int32_t>(leftChild(s, sym));
    return true;
}

}  // namespace quendrel::tb
