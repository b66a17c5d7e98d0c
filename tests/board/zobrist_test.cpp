#include "board/zobrist.h"

#include <gtest/gtest.h>

#include <random>

namespace quendrel {
namespace {

// The standard library's mt19937 is the reference generator: drawing the
// keys from it in the documented order must reproduce every table entry.
TEST(Zobrist, KeysAreTheReferenceTwisterOutputsInOrder) {
    std::mt19937 reference(5489u);
    auto next = [&reference] {
        const uint64_t high = reference();
        return (high << 32) | reference();
    };
    for (int32_t code = 0; code < 16; ++code) {
        for (int32_t s = 0; s < 64; ++s) ASSERT_EQ(zobristPiece[code][s], next()) << code << " " << s;
    }
    for (int32_t rights = 0; rights < 16; ++rights) ASSERT_EQ(zobristCastle[rights], next()) << rights;
    for (int32_t s = 0; s < 64; ++s) ASSERT_EQ(zobristEnPassant[s], next()) << s;
    EXPECT_EQ(zobristSide, next());
}

TEST(Zobrist, KnownValues) {
    // First outputs of MT19937 seeded with 5489: 3499211612 = 0xD091BB5C and
    // 581869302 = 0x22AE9EF6, high half first.
    struct Case {
        const char* name;
        uint64_t actual;
        uint64_t expected;
    };
    const Case cases[] = {
        {"piece 0 a1", zobristPiece[0][0], 0xD091BB5C22AE9EF6ULL},
        {"piece 1 e2", zobristPiece[1][12], 0x325410E1D9352F6AULL},
        {"piece 15 h8", zobristPiece[15][63], 0xA3DEAD8EC2C8CD0FULL},
        {"castle 0", zobristCastle[0], 0x2E3CE889500A0AE9ULL},
        {"castle 15", zobristCastle[15], 0x87B177E7893D0273ULL},
        {"en passant e3", zobristEnPassant[20], 0x234B61CBEC5AF39AULL},
        {"side", zobristSide, 0xEC1DF33734B6FC63ULL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(Zobrist, SecondInitialisationKeepsTheKeys) {
    const uint64_t before = zobristSide;
    initHashKeys();
    EXPECT_EQ(zobristSide, before);
    EXPECT_EQ(zobristPiece[0][0], 0xD091BB5C22AE9EF6ULL);
}

}  // namespace
}  // namespace quendrel
