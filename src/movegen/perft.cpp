#include "movegen/perft.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "core/bits.h"
#include "movegen/generators.h"

namespace quendrel {

namespace {

int32_t generateAll(const Position& pos, ScoredMove* list) {
    const int32_t n = generateCaptures(pos, list, pos.byColour[pos.sideToMove ^ 1]);
    return n + generateQuiets(pos, list + n);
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

// The squares a piece pinned on s may still go to: the line through the
// king and s (without those two squares).
Bitboard pinLine(Square king, Square s) {
    if (rankOf(king) == rankOf(s) || fileOf(king) == fileOf(s)) return rookAttacks(0, king) & rookAttacks(0, s);
    return bishopAttacks(0, king) & bishopAttacks(0, s);
}

// Pushes and captures of the given pawns onto the allowed squares; a move
// onto the last rank counts once for each of the four promotions.
template <Colour Us>
int32_t pawnMoveCount(const Position& pos, Bitboard pawns, Bitboard allowed) {
    constexpr int32_t Up = Us == White ? 8 : -8;
    constexpr Bitboard LastRank = Us == White ? Rank8 : Rank1;
    constexpr Bitboard ThirdRank = Us == White ? rankMask[2] : rankMask[5];
    const auto forward = [](Bitboard b, int32_t by) { return by > 0 ? b << by : b >> -by; };
    const Bitboard empty = ~occupancy(pos);
    const Bitboard single = forward(pawns, Up) & empty;
    const Bitboard doubled = forward(single & ThirdRank, Up) & empty;
    const Bitboard victims = pos.byColour[Us ^ 1];
    const Bitboard east = forward(pawns & ~FileH, Up + 1) & victims;
    const Bitboard west = forward(pawns & ~FileA, Up - 1) & victims;
    int32_t n = popCount(doubled & allowed);
    for (const Bitboard b : {single & allowed, east & allowed, west & allowed}) {
        n += popCount(b & ~LastRank) + 4 * popCount(b & LastRank);
    }
    return n;
}

template <Colour Us>
int32_t pawnMoveCount(const Position& pos, const KingSafety& safety, Bitboard allowed) {
    const Bitboard pawns = pieces(pos, Us, Pawn);
    int32_t n = pawnMoveCount<Us>(pos, pawns & ~safety.pinned, allowed);
    for (Bitboard b = pawns & safety.pinned; b; b = clearLowest(b)) {
        const Square s = lowestSquare(b);
        n += pawnMoveCount<Us>(pos, squareMasks[s].bit, allowed & pinLine(safety.king, s));
    }
    return n;
}

// The number of legal moves, from attack sets, without listing the moves:
// the last ply of a perft needs only that number. Castling and en passant
// are few and are made and tested.
uint64_t countLegalMoves(Position& pos) {
    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;
    const KingSafety safety = kingSafety(pos);
    const Square k = safety.king;
    const Bitboard own = pos.byColour[us];
    const Bitboard enemies = pos.byColour[them];

    // The king's steps, each target tested with the king lifted off the
    // board (a slider checking along a line also attacks the square behind).
    const Bitboard withoutKing = occupancy(pos) ^ squareMasks[k].bit;
    uint64_t n = 0;
    for (Bitboard b = squareMasks[k].kingAttacks & ~own; b; b = clearLowest(b)) {
        n += (attackersTo(pos, lowestSquare(b), withoutKing) & enemies) == 0;
    }
    if (moreThanOne(safety.checkers)) return n;

    // Every other man: out of check only onto the checker or between it and
    // the king; a pinned one only along its pin.
    Bitboard allowed = ~own;
    if (safety.checkers != 0) allowed = safety.checkers | betweenMask[k][lowestSquare(safety.checkers)];
    const Bitboard occ = occupancy(pos);
    for (Bitboard b = own & ~pos.byType[Pawn] & ~pos.byType[King]; b; b = clearLowest(b)) {
        const Square s = lowestSquare(b);
        Bitboard targets = allowed;
        if (safety.pinned & squareMasks[s].bit) targets &= pinLine(k, s);
        switch (typeOf(pos.board[s])) {
            case Knight: targets &= squareMasks[s].knightAttacks; break;
            case Bishop: targets &= bishopAttacks(occ, s); break;
            case Rook: targets &= rookAttacks(occ, s); break;
            default: targets &= queenAttacks(occ, s); break;
        }
        n += popCount(targets);
    }
    n += us == White ? pawnMoveCount<White>(pos, safety, allowed) : pawnMoveCount<Black>(pos, safety, allowed);

    ScoredMove special[4];
    int32_t count = enPassantCaptures(pos, special, us);
    if (safety.checkers == 0) count += castlingMoves(pos, special + count, us);
    for (int32_t i = 0; i < count; ++i) n += kingSafeAfter(pos, special[i].move);
    return n;
}

// Leaves of the legal tree: every legal move is made and followed; the last
// ply only counts its legal moves. A count with an interrupt polls it at the
// interior nodes, where the cost of a counter is lost among the moves made.
template <bool Interruptible>
uint64_t countLeaves(Position& pos, int32_t depth, PerftInterrupt* interrupt) {
    if (depth <= 0) return 1;
    if (depth == 1) return countLegalMoves(pos);
    if constexpr (Interruptible) {
        if (--interrupt->untilPoll == 0) {
            interrupt->untilPoll = PerftPollInterval;
            if (interrupt->poll(interrupt->owner)) interrupt->stopped = true;
        }
        if (interrupt->stopped) return 0;
    }
    ScoredMove list[MaxMoves];
    const int32_t n = generateAll(pos, list);
    const KingSafety safety = kingSafety(pos);
    uint64_t leaves = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        if (!isLegal(pos, safety, m)) continue;
        UndoRecord undo;
        makeMove(pos, m, undo);
        leaves += countLeaves<Interruptible>(pos, depth - 1, interrupt);
        unmakeMove(pos, m, undo);
        if constexpr (Interruptible) {
            if (interrupt->stopped) break;
        }
    }
    return leaves;
}

}  // namespace

uint64_t perft(Position& pos, int32_t depth) { return countLeaves<false>(pos, depth, nullptr); }

uint64_t perft(Position& pos, int32_t depth, PerftInterrupt& interrupt) {
    if (interrupt.stopped) return 0;
    return countLeaves<true>(pos, depth, &interrupt);
}

}  // namespace quendrel
