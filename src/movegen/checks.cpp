#include "movegen/checks.h"

#include "core/bits.h"

namespace quendrel {

namespace {

// Every move of a piece standing on a line from the enemy king: moving it
// may uncover an attack by a slider behind it. Pawns are left out.
int32_t discoveryCandidates(const Position& pos, ScoredMove* out, Colour us, Bitboard lines, Bitboard targets,
                            const Bitboard* knownAttacks) {
    const Bitboard occ = occupancy(pos);
    int32_t n = 0;
    for (Bitboard b = pos.byColour[us] & lines; b; b = clearLowest(b)) {
        const Square from = lowestSquare(b);
        Bitboard reach = 0;
        const PieceType type = typeOf(pos.board[from]);
        if (knownAttacks != nullptr && type >= Knight && type <= Queen) {
            reach = knownAttacks[from];
        } else {
            switch (type) {
                case Knight: reach = squareMasks[from].knightAttacks; break;
                case Bishop: reach = bishopAttacks(occ, from); break;
                case Rook: reach = rookAttacks(occ, from); break;
                case Queen: reach = queenAttacks(occ, from); break;
                case King: reach = squareMasks[from].kingAttacks; break;
                default: break;
            }
        }
        for (Bitboard d = reach & targets; d; d = clearLowest(d)) {
            out[n++] = ScoredMove{makeMoveCode(from, lowestSquare(d)), 0};
        }
    }
    return n;
}

}  // namespace

int32_t generateChecks(const Position& pos, ScoredMove* out, Bitboard targets, const Bitboard* knownAttacks) {
    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;
    const Square e = pos.kingSquare[them];
    const Bitboard lines = queenAttacks(pos, e);
    // Squares from which a pawn of ours would attack the enemy king.
    const Bitboard pawnChecks = squareMasks[e].pawnAttacks[them];

    int32_t n = pawnPushes(pos, out, us, pawnChecks);
    n += pawnCaptures(pos, out + n, us, pawnChecks & targets);
    // Line pieces onto any square of the king's lines: a bishop landing on
    // the king's rank gives no check, and the consumer discards it.
    if (knownAttacks != nullptr) {
        n += knownPieceMoves(pos, out + n, us, Knight, squareMasks[e].knightAttacks & targets, knownAttacks);
        n += knownPieceMoves(pos, out + n, us, Bishop, lines & targets, knownAttacks);
        n += knownPieceMoves(pos, out + n, us, Rook, lines & targets, knownAttacks);
        n += knownPieceMoves(pos, out + n, us, Queen, lines & targets, knownAttacks);
    } else {
        n += knightMoves(pos, out + n, us, squareMasks[e].knightAttacks & targets);
        n += bishopMoves(pos, out + n, us, lines & targets);
        n += rookMoves(pos, out + n, us, lines & targets);
        n += queenMoves(pos, out + n, us, lines & targets);
    }
    n += discoveryCandidates(pos, out + n, us, lines, targets, knownAttacks);
    return n;
}

}  // namespace quendrel
