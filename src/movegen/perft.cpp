#include "movegen/perft.h"

#include "board/makemove.h"
#include "core/bits.h"
#include "movegen/attacks.h"
#include "movegen/generators.h"

namespace quendrel {

namespace {

int32_t generateAll(const Position& pos, ScoredMove* list) {
    const int32_t n = generateCaptures(pos, list, pos.byColour[pos.sideToMove ^ 1], NoHistory);
    return n + generateQuiets(pos, list + n, NoHistory);
}

bool kingSafeAfter(Position& pos, Move m) {
    const Colour us = pos.sideToMove;
    UndoRecord undo;
    if (!makeMove(pos, m, undo)) return false;
    const bool safe = (attackersTo(pos, pos.kingSquare[us]) & pos.byColour[us ^ 1]) == 0;
    unmakeMove(pos, m, undo);
    return safe;
}

// What decides, without making a move, whether it leaves the own king
// attacked: the checkers, and the own pieces pinned to the king.
struct KingSafety {
    Square king;
    Bitboard checkers;
    Bitboard pinned;
};

KingSafety kingSafety(const Position& pos) {
    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;
    const Square k = pos.kingSquare[us];
    const Bitboard occ = occupancy(pos);
    KingSafety safety{k, attackersTo(pos, k) & pos.byColour[them], 0};
    // Enemy sliders on an empty-board line from the king pin an own piece
    // when it is the only piece between them.
    const Bitboard straight = pos.byType[Rook] | pos.byType[Queen];
    const Bitboard diagonal = pos.byType[Bishop] | pos.byType[Queen];
    const Bitboard snipers =
        ((rookAttacks(0, k) & straight) | (bishopAttacks(0, k) & diagonal)) & pos.byColour[them];
    for (Bitboard b = snipers; b; b = clearLowest(b)) {
        const Bitboard between = betweenMask[k][lowestSquare(b)] & occ;
        if (between != 0 && !moreThanOne(between)) safety.pinned |= between & pos.byColour[us];
    }
    return safety;
}

// The same answer as making the move and testing the king. Castling and en
// passant (which can uncover a rank through two pawns) are made and tested.
bool isLegal(Position& pos, const KingSafety& safety, Move m) {
    const Square from = moveFrom(m);
    const Square to = moveTo(m);
    const MoveKind kind = moveKind(m);
    if (kind == Castling || kind == EnPassant) return kingSafeAfter(pos, m);
    const Colour them = pos.sideToMove ^ 1;
    if (from == safety.king) {
        const Bitboard occWithoutKing = occupancy(pos) ^ squareMasks[from].bit;
        return (attackersTo(pos, to, occWithoutKing) & pos.byColour[them]) == 0;
    }
    if (safety.checkers != 0) {
        if (moreThanOne(safety.checkers)) return false;
        const Square checker = lowestSquare(safety.checkers);
        if (to != checker && (betweenMask[safety.king][checker] & squareMasks[to].bit) == 0) return false;
    }
    if (safety.pinned & squareMasks[from].bit) {
        // A pinned piece may only move along the line through the king.
        return (betweenMask[safety.king][to] & squareMasks[from].bit) != 0 ||
               (betweenMask[safety.king][from] & squareMasks[to].bit) != 0;
    }
    return true;
}

uint64_t countLegal(Position& pos, const ScoredMove* list, int32_t n) {
    const KingSafety safety = kingSafety(pos);
    uint64_t legal = 0;
    for (int32_t i = 0; i < n; ++i) legal += isLegal(pos, safety, list[i].move);
    return legal;
}

}  // namespace

// Leaves of the legal tree: every pseudo-legal move is made and kept when the
// mover's king is safe; the last ply only counts its legal moves.
uint64_t perft(Position& pos, int32_t depth) {
    if (depth <= 0) return 1;
    ScoredMove list[MaxMoves];
    const int32_t n = generateAll(pos, list);
    if (depth == 1) return countLegal(pos, list, n);

    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;
    uint64_t leaves = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        UndoRecord undo;
        if (!makeMove(pos, m, undo)) continue;
        if ((attackersTo(pos, pos.kingSquare[us]) & pos.byColour[them]) == 0) leaves += perft(pos, depth - 1);
        unmakeMove(pos, m, undo);
    }
    return leaves;
}

}  // namespace quendrel
