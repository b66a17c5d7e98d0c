#pragma once
// Pseudo-legal move generators. Each appends ScoredMove entries at out and
// returns how many it appended; the ordering key is attached as the move is
// generated. Captures (with every queen promotion and en passant) and quiet
// moves are separate lists; called with the opponent's pieces as targets the
// two hold every pseudo-legal move exactly once. Moves that leave the own king
// attacked, and castling through attacked squares, are not filtered here.

#include "board/position.h"

namespace quendrel {

// A move with its signed 16-bit ordering key (larger is searched earlier).
struct ScoredMove {
    Move move;
    int16_t score;
};
static_assert(sizeof(ScoredMove) == 4);

// Room for every pseudo-legal move of any position the loader accepts. A
// legal game never has more than 218 moves, but promoted men are not
// limited: a king and fifteen queens could reach 15 x 27 + 8 + 2 = 415.
constexpr int32_t MaxMoves = 512;

constexpr int16_t QueenPromotionKey = 29000;
constexpr int16_t CastlingKey = 28995;
constexpr int16_t WhiteEnPassantKey = 16 * 9 - 1;
constexpr int16_t BlackEnPassantKey = 16 * 1 - 9;

// How often a quiet move of a piece code to a square caused a cutoff,
// weighted by depth. Quiet moves are keyed by it.
extern uint16_t historyTable[16][64];

int32_t generateCaptures(const Position& pos, ScoredMove* out, Bitboard targets);
int32_t generateQuiets(const Position& pos, ScoredMove* out);

int32_t whitePawnPushes(const Position& pos, ScoredMove* out, Bitboard targets);
int32_t blackPawnPushes(const Position& pos, ScoredMove* out, Bitboard targets);
int32_t whitePawnCaptures(const Position& pos, ScoredMove* out, Bitboard targets);
int32_t blackPawnCaptures(const Position& pos, ScoredMove* out, Bitboard targets);
int32_t enPassantCaptures(const Position& pos, ScoredMove* out, Colour c);

int32_t knightMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets);
int32_t bishopMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets);
int32_t rookMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets);
int32_t queenMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets);
int32_t kingMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets);
int32_t castlingMoves(const Position& pos, ScoredMove* out, Colour c);

// Pawn pushes / captures of the given colour.
inline int32_t pawnPushes(const Position& pos, ScoredMove* out, Colour c, Bitboard targets) {
    return c == White ? whitePawnPushes(pos, out, targets) : blackPawnPushes(pos, out, targets);
}
inline int32_t pawnCaptures(const Position& pos, ScoredMove* out, Colour c, Bitboard targets) {
    return c == White ? whitePawnCaptures(pos, out, targets) : blackPawnCaptures(pos, out, targets);
}

// True when m is a move the generators could produce in this position (used
// to screen a table move before it is made).
bool isPseudoLegal(const Position& pos, Move m);

}  // namespace quendrel
