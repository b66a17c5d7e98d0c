#include "board/zobrist.h"

namespace quendrel {

uint64_t zobristPiece[16][64];
uint64_t zobristCastle[16];
uint64_t zobristEnPassant[64];
uint64_t zobristSide;
uint64_t zobristCastlingRook[64];

namespace {

// The reference MT19937: a fixed generator makes every key, and with it
// every hash-dependent behaviour, reproducible across builds and platforms.
constexpr int32_t StateWords = 624;
constexpr int32_t ShiftWords = 397;
constexpr uint32_t MatrixA = 0x9908B0DFu;
constexpr uint32_t UpperMask = 0x80000000u;
constexpr uint32_t LowerMask = 0x7FFFFFFFu;
constexpr uint32_t InitMultiplier = 1812433253u;
constexpr uint32_t DefaultSeed = 5489u;
constexpr uint32_t TemperMaskB = 0x9D2C5680u;
constexpr uint32_t TemperMaskC = 0xEFC60000u;

uint32_t mtState[StateWords];
int32_t mtIndex = StateWords + 1;  // beyond StateWords: not seeded yet

void seedGenerator(uint32_t seed) {
    mtState[0] = seed;
    for (int32_t i = 1; i < StateWords; ++i) {
        mtState[i] = InitMultiplier * (mtState[i - 1] ^ (mtState[i - 1] >> 30)) + static_cast<uint32_t>(i);
    }
    mtIndex = StateWords;
}

void twist() {
    for (int32_t i = 0; i < StateWords; ++i) {
        const uint32_t y = (mtState[i] & UpperMask) | (mtState[(i + 1) % StateWords] & LowerMask);
        mtState[i] = mtState[(i + ShiftWords) % StateWords] ^ (y >> 1) ^ ((y & 1u) ? MatrixA : 0u);
    }
    mtIndex = 0;
}

uint64_t randomKey() {
    const uint64_t high = randomU32();
    const uint64_t low = randomU32();
    return (high << 32) | low;
}

bool keysDrawn = false;

}  // namespace

uint32_t randomU32() {
    if (mtIndex > StateWords) seedGenerator(DefaultSeed);
    if (mtIndex >= StateWords) twist();
    uint32_t y = mtState[mtIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & TemperMaskB;
    y ^= (y << 15) & TemperMaskC;
    y ^= y >> 18;
    return y;
}

void initHashKeys() {
    // Drawing twice would change every key under positions already loaded.
    if (keysDrawn) return;
    keysDrawn = true;
    for (auto& row : zobristPiece) {
        for (uint64_t& key : row) key = randomKey();
    }
    for (uint64_t& key : zobristCastle) key = randomKey();
    for (uint64_t& key : zobristEnPassant) key = randomKey();
    zobristSide = randomKey();
    // Drawn after every other key, so that those keep their values.
    for (uint64_t& key : zobristCastlingRook) key = randomKey();
}

}  // namespace quendrel
