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

// The generator's state: the keys' drawing owns one, seeded afresh.
struct Twister {
    uint32_t state[StateWords];
    int32_t index = StateWords;  // the next output's word; StateWords: twist first
};

void seedTwister(Twister& t, uint32_t seed) {
    t.state[0] = seed;
    for (int32_t i = 1; i < StateWords; ++i) {
        t.state[i] = InitMultiplier * (t.state[i - 1] ^ (t.state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    }
    t.index = StateWords;
}

void twist(Twister& t) {
    for (int32_t i = 0; i < StateWords; ++i) {
        const uint32_t y = (t.state[i] & UpperMask) | (t.state[(i + 1) % StateWords] & LowerMask);
        t.state[i] = t.state[(i + ShiftWords) % StateWords] ^ (y >> 1) ^ ((y & 1u) ? MatrixA : 0u);
    }
    t.index = 0;
}

uint32_t nextU32(Twister& t) {
    if (t.index >= StateWords) twist(t);
    uint32_t y = t.state[t.index++];
    y ^= y >> 11;
    y ^= (y << 7) & TemperMaskB;
    y ^= (y << 15) & TemperMaskC;
    y ^= y >> 18;
    return y;
}

uint64_t randomKey(Twister& t) {
    const uint64_t high = nextU32(t);
    const uint64_t low = nextU32(t);
    return (high << 32) | low;
}

}  // namespace

void initHashKeys() {
    // A generator of its own, seeded the same way at every call: a second
    // call draws the same keys, and changes none under positions already
    // loaded.
    Twister t;
    seedTwister(t, DefaultSeed);
    for (auto& row : zobristPiece) {
        for (uint64_t& key : row) key = randomKey(t);
    }
    for (uint64_t& key : zobristCastle) key = randomKey(t);
    for (uint64_t& key : zobristEnPassant) key = randomKey(t);
    zobristSide = randomKey(t);
    // Drawn after every other key, so that those keep their values.
    for (uint64_t& key : zobristCastlingRook) key = randomKey(t);
}

}  // namespace quendrel
