#include "movegen/evasions.h"

#include "board/attacks.h"
#include "core/bits.h"

namespace quendrel {

namespace {

constexpr int32_t KnightIndex = 0;
constexpr int32_t BishopIndex = 1;
constexpr int32_t RookIndex = 2;
constexpr int32_t QueenIndex = 3;
constexpr int16_t KingStepKey = 0;

inline ScoredMove scored(Move m, int32_t key) { return ScoredMove{m, static_cast<int16_t>(key)}; }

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
            out[n++] = scored(makeMoveCode(k, to), KingStepKey);
        }
    }
    return n;
}

// Every capture of the single checker on square c except by the king. A
// queen is keyed as the line piece it captures along.
int32_t checkerCaptures(const Position& pos, ScoredMove* out, Colour us, Square c) {
    const Colour them = us ^ 1;
    const PieceCode victim = pos.board[c];
    const Bitboard occ = occupancy(pos);
    const Bitboard own = pos.byColour[us];
    const Bitboard queens = pos.byType[Queen];
    auto key = [&](PieceType attacker) { return 16 * victim - makePiece(us, attacker); };
    int32_t n = 0;

    const bool promotes = (squareMasks[c].bit & (Rank1 | Rank8)) != 0;
    for (Bitboard b = own & pos.byType[Pawn] & squareMasks[c].pawnAttacks[them]; b; b = clearLowest(b)) {
        const Square from = lowestSquare(b);
        if (promotes) {
            out[n++] = scored(makeMoveCode(from, c, Promotion, QueenIndex), QueenPromotionKey);
            out[n++] = scored(makeMoveCode(from, c, Promotion, RookIndex), key(Pawn));
            out[n++] = scored(makeMoveCode(from, c, Promotion, BishopIndex), key(Pawn));
            out[n++] = scored(makeMoveCode(from, c, Promotion, KnightIndex), key(Pawn));
        } else {
            out[n++] = scored(makeMoveCode(from, c), key(Pawn));
        }
    }
    struct Capturers {
        Bitboard from;
        PieceType keyedAs;
    };
    const Capturers groups[] = {
        {own & pos.byType[Knight] & squareMasks[c].knightAttacks, Knight},
        {own & (pos.byType[Bishop] | queens) & bishopAttacks(occ, c), Bishop},
        {own & (pos.byType[Rook] | queens) & rookAttacks(occ, c), Rook},
    };
    for (const Capturers& group : groups) {
        for (Bitboard b = group.from; b; b = clearLowest(b)) {
            out[n++] = scored(makeMoveCode(lowestSquare(b), c), key(group.keyedAs));
        }
    }
    return n;
}

// Blocking moves onto the squares between king and a sliding checker. Pawn
// pushes onto the last rank interpose as rook, bishop or knight only, since
// the push generator leaves queen promotions to the captures.
int32_t interpositions(const Position& pos, ScoredMove* out, Colour us, Bitboard between,
                       const HistoryTable& history) {
    int32_t n = pawnPushes(pos, out, us, between, history);
    n += knightMoves(pos, out + n, us, between, history);
    n += bishopMoves(pos, out + n, us, between, history);
    n += rookMoves(pos, out + n, us, between, history);
    n += queenMoves(pos, out + n, us, between, history);
    return n;
}

}  // namespace

int32_t generateEvasions(Position& pos, ScoredMove* out, const HistoryTable& history) {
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
            n += interpositions(pos, out + n, us, betweenMask[k][c], history);
        }
    }
    // Every en-passant capture, even one that cannot help: the consumer
    // tests each move after making it.
    n += enPassantCaptures(pos, out + n, us);
    return n;
}

}  // namespace quendrel
