#pragma once
// The chess vocabulary every module speaks: squares, colours, pieces, square
// sets, the 16-bit move code and the score scale. Everything here is a
// constant-time operation on plain integers.

#include <cstdint>

namespace quendrel {

// a1 = 0, b1 = 1, ..., h1 = 7, a2 = 8, ..., h8 = 63. NoSquare marks an absent
// en-passant square and is the only off-board value ever stored.
using Square = int32_t;
constexpr Square NoSquare = 64;

constexpr int32_t fileOf(Square s) { return s & 7; }
constexpr int32_t rankOf(Square s) { return s >> 3; }
constexpr Square makeSquare(int32_t file, int32_t rank) { return rank * 8 + file; }

using Colour = int32_t;
constexpr Colour White = 0;
constexpr Colour Black = 1;

using PieceType = int32_t;
constexpr PieceType NoPieceType = 0;
constexpr PieceType Pawn = 1;
constexpr PieceType Knight = 2;
constexpr PieceType Bishop = 3;
constexpr PieceType Rook = 4;
constexpr PieceType Queen = 5;
constexpr PieceType King = 6;

// colour * 8 + type: white pieces 1..6, black 9..14, 0 = empty square.
using PieceCode = int32_t;
constexpr PieceCode NoPiece = 0;
constexpr PieceCode makePiece(Colour c, PieceType t) { return c * 8 + t; }
constexpr PieceType typeOf(PieceCode p) { return p & 7; }
constexpr Colour colourOf(PieceCode p) { return p >> 3; }

// Bit n stands for square n; shifting left by 8 moves a set one rank up.
using Bitboard = uint64_t;

// Move layout (16 bits):
//   bits 0-5   from square
//   bits 6-11  to square
//   bits 12-13 kind: Normal, EnPassant, Castling, Promotion
//   bits 14-15 promotion index: 0 knight, 1 bishop, 2 rook, 3 queen
// Castling is the king's two-square move in positions loaded under the
// standard rules; under Chess960 rules it is written as the king taking its
// own rook, which names the side even when the king does not move. En
// passant goes to the empty target square. Captures are not marked: the
// destination is occupied.
using Move = uint16_t;
constexpr Move NoMove = 0;

using MoveKind = int32_t;
constexpr MoveKind Normal = 0x0000;
constexpr MoveKind EnPassant = 0x1000;
constexpr MoveKind Castling = 0x2000;
constexpr MoveKind Promotion = 0x3000;

constexpr Square moveFrom(Move m) { return m & 63; }
constexpr Square moveTo(Move m) { return (m >> 6) & 63; }
constexpr MoveKind moveKind(Move m) { return m & 0x3000; }
constexpr PieceType promotionType(Move m) { return (m >> 14) + 2; }
constexpr Move makeMoveCode(Square from, Square to, MoveKind kind = Normal, int32_t promotionIndex = 0) {
    return static_cast<Move>(from | (to << 6) | kind | (promotionIndex << 14));
}

// Castling rights: a 4-bit set, every value 0..15 valid. Bit n is right n
// in the per-right tables: colour * 2 + (queen side ? 1 : 0).
using CastleRights = int32_t;
constexpr CastleRights WhiteKingSide = 1;
constexpr CastleRights WhiteQueenSide = 2;
constexpr CastleRights BlackKingSide = 4;
constexpr CastleRights BlackQueenSide = 8;
constexpr int32_t CastlingRightCount = 4;

constexpr int32_t castlingIndex(Colour c, bool queenSide) { return c * 2 + (queenSide ? 1 : 0); }

constexpr int32_t colourSign(Colour c, int32_t v) { return c == White ? v : -v; }
constexpr int32_t relativeRank(Colour c, int32_t rank) { return c == White ? rank : 7 - rank; }

// Scores: side to move's view, 10 units per centipawn. Delivering mate is
// worth MateScore; anything beyond MateThreshold is a mate score.
constexpr int32_t ScoreUnitsPerCentipawn = 10;
constexpr int32_t MateScore = 1000000;
constexpr int32_t MateThreshold = 999500;

constexpr bool isMateScore(int32_t v) { return v > MateThreshold || v < -MateThreshold; }

constexpr int32_t MaxPly = 256;

// A win the endgame tables prove scores TbWinScore where it was probed:
// below every mate, above every evaluation (90000 cp; reported as such).
// Like mates, it counts plies from the node it belongs to, so that the
// search prefers the shorter way into a won table position; anything beyond
// TbWinThreshold is a table win or a mate. A cursed win (one the fifty-move
// rule spoils) and a blessed loss score TbCursedScore and its negative:
// nearly a draw, and still better than one.
constexpr int32_t TbWinScore = 900000;
constexpr int32_t TbWinThreshold = TbWinScore - 2 * MaxPly;
constexpr int32_t TbCursedScore = 10;
static_assert(TbWinScore < MateThreshold - MaxPly);

// Backing a child's score up to its parent: negate, then move a mate or
// table-win score one unit towards zero so it counts plies from the node it
// belongs to.
constexpr int32_t backUp(int32_t childScore) {
    int32_t v = -childScore;
    if (v > TbWinThreshold) return v - 1;
    if (v < -TbWinThreshold) return v + 1;
    return v;
}

}  // namespace quendrel
