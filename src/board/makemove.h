#pragma once
// Making and taking back moves in place. makeMove saves what cannot be
// recomputed cheaply in an UndoRecord and updates every field of the Position
// by differences; unmakeMove restores keys, sums and the halfmove clock from
// the record. The null move changes only the side to move, the en-passant
// square and the key, and counts on the halfmove clock like any move that
// is neither a capture nor a pawn move.

#include "board/position.h"

namespace quendrel {

struct UndoRecord {
    uint64_t hashKey;
    uint64_t pawnKey;
    int32_t openingScore;
    int32_t endgameScore;
    int32_t captured;  // code on the to square, 0 if none (also for en passant)
    int32_t epSquare;
    int32_t castleRights;
    int32_t halfmoveClock;
};

// The move must be pseudo-legal. Returns false only for a castling move out
// of, through or into check; the position is then exactly as before.
// Castling moves king and rook straight to their targets, so a Chess960
// king may land where its rook stood and the other way round.
bool makeMove(Position& pos, Move m, UndoRecord& undo);
void unmakeMove(Position& pos, Move m, const UndoRecord& undo);

// Returns the en-passant square that was set before the null move.
Square makeNullMove(Position& pos);
void unmakeNullMove(Position& pos, Square savedEpSquare);

}  // namespace quendrel
