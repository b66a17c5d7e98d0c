#include "board/attacks.h"

#include "core/bits.h"

namespace quendrel {

const int32_t exchangeValue[16] = {0, 1, 3, 3, 5, 10, 100, 0, 0, 1, 3, 3, 5, 10, 100, 0};

namespace {

// One entry per capture of the at most 30 other men, the first gain and the
// king's refused recapture, with room to spare.
constexpr int32_t MaxExchangeEntries = 40;
// A king that recaptures into a square still attacked is lost: this flat
// value makes the minimax below refuse that capture.
constexpr int32_t KingIntoAttackGain = 100;

}  // namespace

Bitboard attackersTo(const Position& pos, Square s, Bitboard occ) {
    const Bitboard rookLike = pos.byType[Rook] | pos.byType[Queen];
    const Bitboard bishopLike = pos.byType[Bishop] | pos.byType[Queen];
    const SquareMasks& m = squareMasks[s];
    // A white pawn attacks s from where a black pawn on s would attack, and
    // the other way round.
    const Bitboard pawns =
        ((m.pawnAttacks[Black] & pos.byColour[White]) | (m.pawnAttacks[White] & pos.byColour[Black])) &
        pos.byType[Pawn];
    return (rookAttacks(occ, s) & rookLike) | (bishopAttacks(occ, s) & bishopLike) | pawns |
           (m.kingAttacks & pos.byType[King]) | (m.knightAttacks & pos.byType[Knight]);
}

int32_t staticExchange(const Position& pos, Square from, Square to) {
    const PieceCode attacker = pos.board[from];
    const PieceCode victim = pos.board[to];
    Bitboard occ = occupancy(pos) & ~squareMasks[from].bit;
    Bitboard attackers = attackersTo(pos, to, occ) & occ;
    Colour side = (attacker ^ 8) >> 3;

    if ((attackers & pos.byColour[side]) == 0) return exchangeValue[victim];

    const Bitboard rookLike = pos.byType[Rook] | pos.byType[Queen];
    const Bitboard bishopLike = pos.byType[Bishop] | pos.byType[Queen];
    const Bitboard diagonals = squareMasks[to].diagonal | squareMasks[to].antiDiagonal;
    const Bitboard lines = rankMask[rankOf(to)] | fileMask[fileOf(to)];
    int32_t gain[MaxExchangeEntries];
    gain[0] = exchangeValue[victim];
    int32_t onSquare = exchangeValue[attacker];
    int32_t d = 1;

    while (true) {
        PieceType t = Pawn;
        while ((attackers & pos.byColour[side] & pos.byType[t]) == 0) ++t;

        gain[d] = onSquare - gain[d - 1];
        ++d;

        // The least valuable attacker captures; sliders behind it join in.
        // Only a line through the target square can open: a diagonal behind
        // a pawn or bishop, a rank or file behind a rook, either behind a
        // queen or king, none behind a knight. The other line's sliders are
        // in the set already.
        const Bitboard candidates = attackers & pos.byColour[side] & pos.byType[t];
        const Bitboard taker = candidates & (0 - candidates);
        occ &= ~taker;
        side ^= 1;
        if (taker & diagonals) attackers |= bishopAttacks(occ, to) & bishopLike;
        if (taker & lines) attackers |= rookAttacks(occ, to) & rookLike;
        attackers &= occ;
        onSquare = exchangeValue[t];

        const bool sideCanReply = (attackers & pos.byColour[side]) != 0;
        if (t == King && sideCanReply) {
            gain[d] = KingIntoAttackGain;
            ++d;
            break;
        }
        if (!sideCanReply) break;
    }

    for (int32_t k = d - 2; k >= 0; --k) {
        if (-gain[k + 1] < gain[k]) gain[k] = -gain[k + 1];
    }
    return gain[0];
}

}  // namespace quendrel
