#pragma once
// Pseudo-legal move generators. Each appends ScoredMove entries at out and
// returns how many it appended, every key 0: ordering the moves is the
// search's business. Captures (with every queen promotion and en passant)
// and quiet moves are separate lists; called with the opponent's pieces as
// targets the two hold every pseudo-legal move exactly once. Moves that leave the own king
// attacked, and castling through attacked squares, are not filtered here.

#include "board/position.h"

namespace quendrel {

// A move with room for its signed 16-bit ordering key (larger is searched
// earlier), so that the list a generator writes is the list the search orders.
struct ScoredMove {
    Move move;
    int16_t score;
};
static_assert(sizeof(ScoredMove) == 4);

// Room for every pseudo-legal move of any position the loader accepts. A
// legal game never has more than 218 moves, but promoted men are not
// limited: a king and fifteen queens could reach 15 x 27 + 8 + 2 = 415.
constexpr int32_t MaxMoves = 512;

int32_t generateCaptures(const Position& pos, ScoredMove* out, Bitboard targets);
int32_t generateQuiets(const Position& pos, ScoredMove* out);

// The same lists, in the same order, from attack sets already known: by
// square, those of the side to move's knights, bishops, rooks and queens in
// this position (the evaluation records them). Null: computed as above.
// reach, when known, is every square the side to move attacks: with no
// target in it, no en-passant square and no pawn about to promote, the
// capture list is empty without a look at any piece.
int32_t generateCaptures(const Position& pos, ScoredMove* out, Bitboard targets, const Bitboard* knownAttacks,
                         Bitboard reach = ~Bitboard{0});
int32_t generateQuiets(const Position& pos, ScoredMove* out, const Bitboard* knownAttacks);
// The moves of colour c's pieces of type t (knight to queen) onto targets,
// in piece-list order, from their known attack sets.
int32_t knownPieceMoves(const Position& pos, ScoredMove* out, Colour c, PieceType t, Bitboard targets,
                        const Bitboard* knownAttacks);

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
