#include "movegen/evasions.h"

#include "board/attacks.h"
#include "core/bits.h"

namespace quendrel {

namespace {

constexpr int32_t KnightIndex = 0;
constexpr int32_t BishopIndex = 1;
constexpr int32_t RookIndex = 2;
constexpr int32_t QueenIndex = 3;

inline ScoredMove listed(Move m) { return ScoredMove{m, 0}; }

// King steps that leave the king unattacked. The test looks at the square
// with the king already gone from its old one, so a slider checking along the
// king's line still covers the square behind the king; a piece captured on
// the destination never attacks its own square.
int32_t safeKingSteps(const Position& pos, ScoredMove* out, Colour us) {
    const Colour them = us ^ 1;
    const Square k = pos.kingSquare[us];
    const Bitboard occWithoutKing = occupancy(pos) ^ squareMasks[k].bit;
    int32_t n = 0;
    for (Bitboard b = squareMasks[k].kingAttacks & ~pos.byColour[us]; b; b = clearLowest(b)) {
        const Square to = lowestSquare(b);
        if ((attackersTo(pos, to, occWithoutKing) & pos.byColour[them]) == 0) {
            out[n++] = listed(makeMoveCode(k, to));
        }
    }
    return n;
}

// Every capture of the single checker on square c except by the king, pawns
// first; a queen comes with the line pieces of the direction it captures in.
int32_t checkerCaptures(const Position& pos, ScoredMove* out, Colour us, Square c) {
    const Colour them = us ^ 1;
    const Bitboard occ = occupancy(pos);
    const Bitboard own = pos.byColour[us];
    const Bitboard queens = pos.byType[Queen];
    int32_t n = 0;

    const bool promotes = (squareMasks[c].bit & (Rank1 | Rank8)) != 0;
    for (Bitboard b = own & pos.byType[Pawn] & squareMasks[c].pawnAttacks[them]; b; b = clearLowest(b)) {
        const Square from = lowestSquare(b);
        if (promotes) {
            out[n++] = listed(makeMoveCode(from, c, Promotion, QueenIndex));
            out[n++] = listed(makeMoveCode(from, c, Promotion, RookIndex));
            out[n++] = listed(makeMoveCode(from, c, Promotion, BishopIndex));
            out[n++] = listed(makeMoveCode(from, c, Promotion, KnightIndex));
        } else {
            out[n++] = listed(makeMoveCode(from, c));
        }
    }
    // Knights, then the diagonal capturers, then those along rank or file.
    const Bitboard groups[] = {
        own & pos.byType[Knight] & squareMasks[c].knightAttacks,
        own & (pos.byType[Bishop] | queens) & bishopAttacks(occ, c),
        own & (pos.byType[Rook] | queens) & rookAttacks(occ, c),
    };
    for (const Bitboard group : groups) {
        for (Bitboard b = group; b; b = clearLowest(b)) {
            out[n++] = listed(makeMoveCode(lowestSquare(b), c));
        }
    }
    return n;
}

// Blocking moves onto the squares between king and a sliding checker. Pawn
// pushes onto the last rank interpose as rook, bishop or knight only, since
// the push generator leaves queen promotions to the captures.
int32_t interpositions(const Position& pos, ScoredMove* out, Colour us, Bitboard between) {
    int32_t n = pawnPushes(pos, out, us, between);
    n += knightMoves(pos, out + n, us, between);
    n += bishopMoves(pos, out + n, us, between);
    n += rookMoves(pos, out + n, us, between);
    n += queenMoves(pos, out + n, us, between);
    return n;
}

}  // namespace

int32_t generateEvasions(Position& pos, ScoredMove* out) {
    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;
    const Square k = pos.kingSquare[us];
    const Bitboard checkers = attackersTo(pos, k) & pos.byColour[them];

    int32_t n = safeKingSteps(pos, out, us);
    // Against a double check only the king can move. (Without any checker
    // the caller broke the precondition; there is no checker to answer.)
    if (checkers != 0 && !moreThanOne(checkers)) {
        const Square c = lowestSquare(checkers);
        n += checkerCaptures(pos, out + n, us, c);
        const PieceType checkerType = typeOf(pos.board[c]);
        if (checkerType == Bishop || checkerType == Rook || checkerType == Queen) {
            n += interpositions(pos, out + n, us, betweenMask[k][c]);
        }
    }
    // Every en-passant capture, even one that cannot help: the consumer
    // tests each move after making it.
    n += enPassantCaptures(pos, out + n, us);
    return n;
}

}  // namespace quendrel
