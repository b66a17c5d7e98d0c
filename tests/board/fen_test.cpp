#include <gtest/gtest.h>

#include <string>

#include "board/board_test_helpers.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing_support::loadFen;
using testing_support::positionDifference;

TEST(Fen, StartPosition) {
    Position pos{};
    setStartPosition(pos);
    EXPECT_EQ(checkConsistency(pos), "");
    EXPECT_EQ(__builtin_popcountll(pos.byColour[White]), 16);
    EXPECT_EQ(__builtin_popcountll(pos.byColour[Black]), 16);
    EXPECT_EQ(pos.castleRights, 15);
    EXPECT_EQ(pos.epSquare, NoSquare);
    EXPECT_EQ(pos.sideToMove, White);
    EXPECT_EQ(pos.kingSquare[White], 4);
    EXPECT_EQ(pos.kingSquare[Black], 60);
    ASSERT_EQ(pos.pieceCount[makePiece(White, Pawn)], 8);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(pos.pieceList[makePiece(White, Pawn)][i], 8 + i);
    EXPECT_EQ(pos.openingScore, 0);
    EXPECT_EQ(pos.endgameScore, 0);

    uint64_t key = zobristCastle[15];
    for (Square s = 0; s < 16; ++s) key ^= zobristPiece[pos.board[s]][s];
    for (Square s = 48; s < 64; ++s) key ^= zobristPiece[pos.board[s]][s];
    EXPECT_EQ(pos.hashKey, key);
    uint64_t pawns = 0;
    for (Square s = 8; s < 16; ++s) pawns ^= zobristPiece[makePiece(White, Pawn)][s];
    for (Square s = 48; s < 56; ++s) pawns ^= zobristPiece[makePiece(Black, Pawn)][s];
    EXPECT_EQ(pos.pawnKey, pawns);
    EXPECT_EQ(toFen(pos), StartFen);
}

// Fields read from well-formed text; the key must hold exactly the side,
// castling and en-passant keys of the state read.
TEST(Fen, FieldsAndTheirKeys) {
    struct Case {
        const char* fen;
        Colour side;
        CastleRights rights;
        Square ep;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", Black, 15, 20},
        {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", White, 15, 43},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", White, 0, NoSquare},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b Kq - 0 1", Black, 9, NoSquare},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w qkQK - 0 1", White, 15, NoSquare},
        {KiwipeteFen, White, 15, NoSquare},
        {"8/8/8/8/8/8/8/K6k w - -", White, 0, NoSquare},
    };
    for (const Case& c : cases) {
        const Position pos = loadFen(c.fen);
        EXPECT_EQ(checkConsistency(pos), "") << c.fen;
        EXPECT_EQ(pos.sideToMove, c.side) << c.fen;
        EXPECT_EQ(pos.castleRights, c.rights) << c.fen;
        EXPECT_EQ(pos.epSquare, c.ep) << c.fen;
        uint64_t pieceKeys = 0;
        for (Square s = 0; s < 64; ++s) {
            if (pos.board[s] != NoPiece) pieceKeys ^= zobristPiece[pos.board[s]][s];
        }
        uint64_t expected = pieceKeys ^ zobristCastle[c.rights];
        if (c.side == Black) expected ^= zobristSide;
        if (c.ep != NoSquare) expected ^= zobristEnPassant[c.ep];
        EXPECT_EQ(pos.hashKey, expected) << c.fen;
    }
}

// The halfmove clock is read from the fifth field (0 when the counters are
// missing or the field is no number; the move number is not read) and kept
// out of the keys.
TEST(Fen, HalfmoveClockIsReadAndKeptOutOfTheKey) {
    struct Case {
        const char* fen;
        int32_t clock;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 37 112", 37},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 100", 100},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 007 1", 7},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 x", 0},  // the move number is not read
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 123456789012345678901234567890 1", MaxHalfmoveClock},
        // Not a number: loaded as it always was, with a fresh clock.
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - x 1", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - -3 1", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 1.5 1", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - - -", 0},
    };
    const Position other = loadFen(CastlingBlackFen);
    for (const Case& c : cases) {
        const Position pos = loadFen(c.fen);
        EXPECT_EQ(pos.halfmoveClock, c.clock) << c.fen;
        EXPECT_EQ(pos.hashKey, other.hashKey) << c.fen;
        Position same = other;
        same.halfmoveClock = c.clock;
        EXPECT_EQ(positionDifference(pos, same), "") << c.fen;
    }
}

TEST(Fen, RunsOfSpacesAreTolerated) {
    const Position pos = loadFen("  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR   w  KQkq -  0 1 ");
    EXPECT_EQ(toFen(pos), StartFen);
}

TEST(Fen, RoundTrip) {
    const char* fens[] = {
        StartFen,
        KiwipeteFen,
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        RookPawnsFen,
        PromotionsFen,
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 0 1",
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
        "r3k3/8/8/8/8/8/8/4K3 b q - 0 1",
    };
    for (const char* fen : fens) EXPECT_EQ(toFen(loadFen(fen)), fen);
}

// Every malformed text is refused with a message, and the position that was
// loaded before stays exactly as it was.
TEST(Fen, MalformedTextIsRejectedAndChangesNothing) {
    const char* bad[] = {
        "",
        "   ",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",  // unknown letter
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1x w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/0/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // digit 0
        "rnbqkbnr/pppppppp/8/8/8/9/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // digit 9
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR\xff w KQkq - 0 1",
        "rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // 7 files
        "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // 9 files
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // digit past the edge
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",  // 9 ranks
        "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // 7 ranks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1",   // trailing slash
        "rnbqkbnr/pppppppp/8/8//8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // empty rank
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // no black king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1",    // no white king
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w KQkq - 0 1",    // two white kings
        "rnbkkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // two black kings
        "rnbqkbnr/pppppppp/8/8/8/8/8/8 w - - 0 1",                     // no white men
        "rnbqkbnr/pppppppp/8/8/8/7N/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // 17 white men
        "rnbqkbnr/pppppppp/n7/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // 17 black men
        "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/K7/8/8/7k w - - 0 1",
        "4k2P/8/8/8/8/8/8/4K3 w - - 0 1",  // pawns on the first or last rank
        "p3k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K2P w - - 0 1",
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",  // side
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR wb KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1",  // castling
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KK - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -K - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -- - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KHkq - 0 1",  // K is the h1 rook: named twice
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqI - 0 1",  // no file i
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e - 0 1",  // en passant
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e33 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i6 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq E6 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -- 0 1",
    };
    const Position before = loadFen(KiwipeteFen);
    for (const char* fen : bad) {
        Position pos = before;
        const FenResult result = parseFen(pos, fen);
        EXPECT_FALSE(result.ok) << fen;
        EXPECT_FALSE(result.error.empty()) << fen;
        EXPECT_EQ(positionDifference(pos, before), "") << fen;
        EXPECT_EQ(toFen(pos), KiwipeteFen) << fen;
    }
}

TEST(Fen, MessagesNameTheFault) {
    struct Case {
        const char* fen;
        const char* fragment;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", "unknown character 'X'"},
        {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rank 7 has fewer than 8 files"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1", "rank 1 has more than 8 files"},
        {"rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "fewer than 8 ranks"},
        {"rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "more than 8 ranks"},
        {"rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "black has no king"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKKBNR w KQkq - 0 1", "white has more than one king"},
        {"rnbqkbnr/pppppppp/8/8/8/7N/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "white has more than 16 men"},
        {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", "a1"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "ends early"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", "side to move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", "castling"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1", "en-passant"},
    };
    for (const Case& c : cases) {
        Position pos{};
        const FenResult result = parseFen(pos, c.fen);
        EXPECT_FALSE(result.ok) << c.fen;
        EXPECT_NE(result.error.find(c.fragment), std::string::npos) << c.fen << " -> " << result.error;
    }
}

// Rights without king and rook at home, and en-passant squares no double
// step can have left, are dropped rather than refused.
TEST(Fen, ImpossibleRightsAreDropped) {
    struct Case {
        const char* fen;
        CastleRights rights;
        Square ep;
    };
    const Case cases[] = {
        {CastlingWhiteFen, 15, NoSquare},
        {"r3k2r/8/8/8/8/8/8/R3K1R1 w KQkq - 0 1", 14, NoSquare},  // white h-rook gone
        {"r3k2r/8/8/8/8/8/8/1R2K2R w KQkq - 0 1", 13, NoSquare},  // white a-rook gone
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", 12, NoSquare},   // white king moved
        {"r4k1r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 3, NoSquare},    // black king moved
        {"1r2k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 7, NoSquare},   // black a-rook gone
        {"r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 11, NoSquare},    // black h-rook gone
        {"r3k2n/8/8/8/8/8/8/R3K2B w KQkq - 0 1", 10, NoSquare},   // wrong pieces in the corners
        {"R3k2r/8/8/8/8/8/8/r3K2R w KQkq - 0 1", 5, NoSquare},    // rooks of the other colour
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 15, 20},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", 0, 20},          // stays without a capturer
        {"4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1", 0, NoSquare},    // wrong side to move
        {"4k3/8/8/8/8/8/8/4K3 b - e3 0 1", 0, NoSquare},      // no pawn in front
        {"4k3/8/8/8/4p3/8/8/4K3 b - e3 0 1", 0, NoSquare},    // pawn of the wrong colour
        {"4k3/8/8/8/4P3/4N3/8/4K3 b - e3 0 1", 0, NoSquare},  // passed square occupied
        {"4k3/8/8/8/4P3/8/4N3/4K3 b - e3 0 1", 0, NoSquare},  // start square occupied
        {EnPassantD6Fen, 0, 43},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - e6 0 1", 0, NoSquare},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", 0, NoSquare},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d5 0 1", 0, NoSquare},    // on the pawn itself
        {"4k3/3n4/8/3pP3/8/8/8/4K3 w - d6 0 1", 0, NoSquare},  // start square occupied
        {"4k3/8/8/8/8/8/8/4K3 w - a1 0 1", 0, NoSquare},
        {"4k3/8/8/8/8/8/8/4K3 w - h8 0 1", 0, NoSquare},
    };
    for (const Case& c : cases) {
        const Position pos = loadFen(c.fen);
        EXPECT_EQ(checkConsistency(pos), "") << c.fen;
        EXPECT_EQ(pos.castleRights, c.rights) << c.fen;
        EXPECT_EQ(pos.epSquare, c.ep) << c.fen;
        EXPECT_EQ(pos.hashKey, computeHashKey(pos)) << c.fen;
    }
}

TEST(Fen, KingCapturePositionsAreLoaded) {
    // White to move could take the black king: the loader accepts it; the
    // callers that must play from it refuse it themselves.
    const Position pos = loadFen("4k2R/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(checkConsistency(pos), "");
}

TEST(Fen, LoadingEmptiesTheRepetitionTable) {
    Position pos = loadFen(KiwipeteFen);
    pushRepetition(pos, 12345);
    pushRepetition(pos, pos.hashKey);
    ASSERT_TRUE(parseFen(pos, KiwipeteFen).ok);
    for (int32_t i = 0; i < RepetitionSlots; ++i) ASSERT_EQ(pos.repetitions.repCount[i], 0);
    EXPECT_FALSE(isRepeated(pos, 12345));
    EXPECT_FALSE(isRepeated(pos, pos.hashKey));
}

}  // namespace
}  // namespace quendrel
