// Castling fields under Chess960 rules: KQkq for the outermost rooks,
// Shredder-FEN file letters, X-FEN file letters for inner rooks, what is
// dropped and what is refused, the text written back, and the keys.

#include <gtest/gtest.h>

#include <string>

#include "board/board_test_helpers.h"
#include "board/position.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing_support::loadFen;
using testing_support::positionDifference;

std::string squareName(Square s) {
    if (s == NoSquare) return "-";
    return std::string{static_cast<char>('a' + fileOf(s)), static_cast<char>('1' + rankOf(s))};
}

// The rook of every right held, in the order K Q k q, "-" for a right not held.
std::string rightsRooks(const Position& pos) {
    std::string text;
    for (int32_t i = 0; i < CastlingRightCount; ++i) {
        if (!text.empty()) text += ' ';
        text += pos.castleRights & (1 << i) ? squareName(pos.castling.rookFrom[i]) : "-";
    }
    return text;
}

TEST(Chess960Fen, CastlingFieldsNameTheirRooks) {
    struct Case {
        const char* fen;
        bool chess960;
        const char* rooks;
    };
    const Case cases[] = {
        {Chess960PerftFen, true, "h1 f1 h8 f8"},
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", true, "h1 f1 h8 f8"},
        {"7k/8/8/8/8/8/8/RRK2RR1 w BF - 0 1", true, "f1 b1 - -"},   // X-FEN: the inner rooks
        {"7k/8/8/8/8/8/8/RRK2RR1 w KQ - 0 1", true, "g1 a1 - -"},   // KQ: the outer ones
        {"r3k1rr/8/8/8/8/8/8/RR2K2R w HBga - 0 1", true, "h1 b1 g8 a8"},
        {"rk5r/8/8/8/8/8/8/RK5R w AHCah - 0 1", true, "h1 a1 h8 a8"},  // no rook on c1: C dropped
        {"rk5r/8/8/8/8/8/8/RK5R w B - 0 1", true, "- - - -"},          // b1 is the king's file
        {"r6r/1k6/8/8/8/8/1K6/R6R w AHah - 0 1", true, "- - - -"},     // kings off the back rank
        {"rk5R/8/8/8/8/8/8/rK5R w AHah - 0 1", true, "h1 - - a8"},     // rooks of the other colour
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", false, "h1 a1 h8 a8"},
        {Chess960PerftFen, false, "- - - -"},  // the standard rules need the king on e1/e8
        {"r3k1rr/8/8/8/8/8/8/RR2K2R w HBga - 0 1", false, "h1 - - a8"},
    };
    for (const Case& c : cases) {
        const Position pos = loadFen(c.fen, c.chess960);
        EXPECT_EQ(rightsRooks(pos), c.rooks) << c.fen;
        EXPECT_EQ(checkConsistency(pos), "") << c.fen;
    }
}

TEST(Chess960Fen, RepeatedOrContradictoryLettersAreRefused) {
    const char* bad[] = {
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HKhf - 2 9",  // K is the h1 rook
        "7k/8/8/8/8/8/8/RRK2RR1 w BQ - 0 1",                                  // two queen-side rooks
        "rk5r/8/8/8/8/8/8/RK5R w AAh - 0 1",
        "rk5r/8/8/8/8/8/8/RK5R w AHahI - 0 1",
    };
    const Position before = loadFen(Chess960PerftFen, true);
    for (const char* fen : bad) {
        Position pos = before;
        const FenResult result = parseFen(pos, fen, true);
        EXPECT_FALSE(result.ok) << fen;
        EXPECT_NE(result.error.find("castling"), std::string::npos) << fen << " -> " << result.error;
        EXPECT_EQ(positionDifference(pos, before), "") << fen;
    }
}

// Written back as X-FEN: KQkq for the outermost rooks, the file for an
// inner one. Shredder-FEN input reads back as the same position.
TEST(Chess960Fen, RoundTrips) {
    struct Case {
        const char* fen;
        const char* written;
    };
    const Case cases[] = {
        {Chess960PerftFen, "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 0 1"},
        {"7k/8/8/8/8/8/8/RRK2RR1 w BF - 0 1", "7k/8/8/8/8/8/8/RRK2RR1 w FB - 0 1"},
        {"7k/8/8/8/8/8/8/RRK2RR1 w GA - 0 1", "7k/8/8/8/8/8/8/RRK2RR1 w KQ - 0 1"},
        {"r3k1rr/8/8/8/8/8/8/RR2K2R w HBga - 0 1", "r3k1rr/8/8/8/8/8/8/RR2K2R w KBgq - 0 1"},
        {"r3k1rr/8/8/8/8/8/8/RR2K2R w KBgq - 0 1", "r3k1rr/8/8/8/8/8/8/RR2K2R w KBgq - 0 1"},
        {"2rk3r/8/8/8/8/8/8/2RK3R b Hc - 0 1", "2rk3r/8/8/8/8/8/8/2RK3R b Kq - 0 1"},
    };
    for (const Case& c : cases) {
        const Position pos = loadFen(c.fen, true);
        EXPECT_EQ(toFen(pos), c.written) << c.fen;
        Position again = loadFen(toFen(pos), true);
        again.halfmoveClock = pos.halfmoveClock;  // the text is written with counters "0 1"
        EXPECT_EQ(positionDifference(again, pos), "") << c.fen;
    }
}

TEST(Chess960Fen, KeysFollowTheRightsNotTheirSpelling) {
    const Position shredder = loadFen(Chess960PerftFen, true);
    const Position kqkq = loadFen("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", true);
    EXPECT_EQ(shredder.hashKey, kqkq.hashKey);
    // The same placement and rights bits, but the rights of other rooks.
    const Position inner = loadFen("7k/8/8/8/8/8/8/RRK2RR1 w BF - 0 1", true);
    const Position outer = loadFen("7k/8/8/8/8/8/8/RRK2RR1 w KQ - 0 1", true);
    ASSERT_EQ(inner.castleRights, outer.castleRights);
    EXPECT_NE(inner.hashKey, outer.hashKey);
    // Standard positions keep their keys under either rules.
    EXPECT_EQ(loadFen(StartFen, true).hashKey, loadFen(StartFen).hashKey);
}

TEST(Chess960Fen, WhichTextsNeedTheChess960Rules) {
    const struct {
        const char* fen;
        bool needed;
    } cases[] = {
        {StartFen, false},
        {CastlingWhiteFen, false},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", true},  // rook files named
        {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", true},  // king on g1
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq - 0 1", true},  // rooks off the corners
        {"nrbbqnkr/pppppppp/8/8/8/8/PPPPPPPP/NRBBQNKR w - - 0 1", false},  // no castling to play
        {"not a fen", false},
    };
    Position scratch;
    for (const auto& c : cases) EXPECT_EQ(needsChess960Rules(c.fen, scratch), c.needed) << c.fen;
}

}  // namespace
}  // namespace quendrel
