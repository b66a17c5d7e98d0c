#pragma once
// Positions that tests in several files share, named by what each one
// exercises. A position that only one file needs stays beside its cases.

namespace quendrel {

// The usual perft positions: between them every kind of move, and the move
// generator's known traps.
constexpr const char* KiwipeteFen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// En passant that would expose a king along a rank.
constexpr const char* RookPawnsFen = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
// Promotions with and without captures on both sides, and black's castling.
constexpr const char* PromotionsFen = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
// A pawn on the seventh that promotes by capturing, and a knight deep in the
// other camp.
constexpr const char* CheckAndPinFen = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
// A quiet symmetric middlegame: many captures, no forced line.
constexpr const char* SymmetricMiddlegameFen =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
// The first position of the common Chess960 perft list (rights as
// Shredder-FEN file letters).
constexpr const char* Chess960PerftFen = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9";

// Small positions for single rules.
constexpr const char* EnPassantD6Fen = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
constexpr const char* DoubleCheckEnPassantFen = "7k/8/8/1B1pP3/8/3n4/8/r3K3 w - d6 0 1";
constexpr const char* CastlingWhiteFen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr const char* CastlingBlackFen = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";

// Positions whose answer is known: the searches and the protocol tests.
constexpr const char* BackRankFen = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";  // a1a8 mates
constexpr const char* SingleReplyFen = "k7/8/8/8/8/8/1q6/K7 w - - 0 1";      // only a1b2
constexpr const char* MateInTwoFen = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
constexpr const char* MatedFen = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";        // black is mated
constexpr const char* StalemateFen = "k7/8/1Q6/8/8/8/8/7K b - - 0 1";        // black is stalemated
constexpr const char* PawnStalemateFen = "8/8/8/8/8/3k4/3p4/3K4 w - - 0 1";  // white is stalemated

}  // namespace quendrel
