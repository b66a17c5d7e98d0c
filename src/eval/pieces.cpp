#include "eval/pieces.h"

#include <algorithm>

#include "core/bits.h"

namespace quendrel {

// Pressure on the king grows much faster than the number of pieces taking
// part: one attacker alone is hardly a threat, three or four are.
const int32_t KingAttackScale[16] = {0, 5, 45, 80, 120, 150, 170, 180, 200, 200, 200, 200, 200, 200, 200, 200};

namespace {

constexpr int32_t KingAttackDivisor = 32;
constexpr int32_t MaxKingAttackers = 15;

// Per piece type: the weight it adds when it bears on the enemy king zone and
// the value of each reachable square that is empty or holds an enemy piece.
//
// The mobility halves are summed as one word, the opening half in the upper
// 32 bits and the endgame half in the lower: every term is positive and far
// below 2^31, so neither half ever carries into the other.
constexpr uint64_t bothHalves(int32_t opening, int32_t endgame) {
    return uint64_t{static_cast<uint32_t>(opening)} << 32 | static_cast<uint32_t>(endgame);
}
struct PieceWeights {
    int32_t kingZone;
    uint64_t mobility;  // per reachable square, both halves
};
constexpr PieceWeights KnightWeights = {290, bothHalves(30, 39)};
constexpr PieceWeights BishopWeights = {130, bothHalves(46, 34)};
constexpr PieceWeights RookWeights = {208, bothHalves(28, 26)};
constexpr PieceWeights QueenWeights = {200, bothHalves(12, 19)};

// A rook wants a file free of its own pawns; free of all pawns it is better,
// and better again when it also reaches the squares around the enemy king.
constexpr int32_t RookHalfOpenOpening = 20;
constexpr int32_t RookHalfOpenEndgame = 80;
constexpr int32_t RookOpenExtraOpening = 200;
constexpr int32_t RookOpenExtraEndgame = 60;
constexpr int32_t RookOpenKingZoneOpening = 300;

// Two bishops cover both square colours.
constexpr int32_t BishopPair = 500;

struct PieceSums {
    uint64_t mobility = 0;  // both halves, as bothHalves packs them
    int32_t weight = 0;
    int32_t attackers = 0;
};

// Mobility and king-zone pressure of one piece with attack set a and m
// reachable squares.
inline void scoreAttacks(Bitboard a, int32_t m, Bitboard zone, const PieceWeights& w, PieceSums& sums) {
    if (a & zone) {
        ++sums.attackers;
        sums.weight += w.kingZone;
    }
    sums.mobility += w.mobility * static_cast<uint32_t>(m);
}

template <PieceType T>
Bitboard attacksFrom(Bitboard occ, Square s) {
    if constexpr (T == Knight) return squareMasks[s].knightAttacks;
    if constexpr (T == Bishop) return bishopAttacks(occ, s);
    if constexpr (T == Rook) return rookAttacks(occ, s);
    if constexpr (T == Queen) return queenAttacks(occ, s);
}

// What one colour's pieces are scored against, with the reference record
// and the squares changed since it (both unused without one).
struct ScoringFrame {
    Bitboard occ;
    Bitboard own;
    Bitboard zone;
    Bitboard ownPawns;
    Bitboard enemyPawns;
    Bitboard changed;
    const PieceAttackRecord* reference;
    PieceAttackRecord* out;
};

// The terms of one piece of type T on s with attack set a and m reachable
// squares, recorded in the frame's output record.
template <PieceType T>
inline void scorePiece(const ScoringFrame& f, Square s, Bitboard a, int32_t m, const PieceWeights& w,
                       PieceSums& sums) {
    f.out->attacks[s] = a;
    f.out->mobility[s] = static_cast<uint8_t>(m);
    scoreAttacks(a, m, f.zone, w, sums);
    if constexpr (T == Rook) {
        const Bitboard file = fileMask[fileOf(s)];
        if ((file & f.ownPawns) == 0) {
            sums.mobility += bothHalves(RookHalfOpenOpening, RookHalfOpenEndgame);
            if ((file & f.enemyPawns) == 0) {
                sums.mobility += bothHalves(RookOpenExtraOpening, RookOpenExtraEndgame);
                if (a & ~f.own & f.zone) sums.mobility += bothHalves(RookOpenKingZoneOpening, 0);
            }
        }
    }
}

// Every piece of type T in `mine`. Those the reference shows on the same
// square (`same`) keep its attack set and mobility when none of the set's
// squares changed; the others are computed. Returns their attacks' union.
template <PieceType T, bool Reuse>
inline Bitboard scoreType(const ScoringFrame& f, Bitboard mine, Bitboard same, const PieceWeights& w,
                          PieceSums& sums) {
    Bitboard attacks = 0;
    Bitboard fresh = mine;
    if constexpr (Reuse) {
        fresh &= ~same;
        for (Bitboard b = mine & same; b; b = clearLowest(b)) {
            const Square s = lowestSquare(b);
            const Bitboard kept = f.reference->attacks[s];
            if (kept & f.changed) {
                fresh |= b & (0 - b);  // s's bit
                continue;
            }
            attacks |= kept;
            scorePiece<T>(f, s, kept, f.reference->mobility[s], w, sums);
        }
    }
    for (Bitboard b = fresh; b; b = clearLowest(b)) {
        const Square s = lowestSquare(b);
        const Bitboard a = attacksFrom<T>(f.occ, s);
        attacks |= a;
        scorePiece<T>(f, s, a, popCount(a & ~f.own), w, sums);
    }
    return attacks;
}

template <bool Reuse>
[[gnu::always_inline]] inline PieceScore scorePieces(const Position& pos, Colour us, Bitboard attackedBy[2], const Bitboard kingZone[2],
                       PieceAttackRecord& out, const PieceAttackRecord* reference, Bitboard changed) {
    const Colour them = us ^ 1;
    const Bitboard own = pos.byColour[us];
    const ScoringFrame f{occupancy(pos),           own,     kingZone[them], pieces(pos, us, Pawn),
                         pieces(pos, them, Pawn), changed, reference,      &out};
    // Where the reference shows the same piece of ours as pos does.
    Bitboard sameOwn = 0;
    if constexpr (Reuse) sameOwn = reference->colours[us] & own;
    const auto same = [&](PieceType t) -> Bitboard {
        if constexpr (Reuse) {
            return reference->types[t - Knight] & pos.byType[t] & sameOwn;
        } else {
            return 0;
        }
    };

    PieceSums sums;
    Bitboard attacks = attackedBy[us];
    // All pawns together count as one attacker and add no weight.
    sums.attackers = (attacks & f.zone) != 0 ? 1 : 0;
    attacks |= scoreType<Knight, Reuse>(f, pos.byType[Knight] & own, same(Knight), KnightWeights, sums);
    attacks |= scoreType<Bishop, Reuse>(f, pos.byType[Bishop] & own, same(Bishop), BishopWeights, sums);
    attacks |= scoreType<Rook, Reuse>(f, pos.byType[Rook] & own, same(Rook), RookWeights, sums);
    attacks |= scoreType<Queen, Reuse>(f, pos.byType[Queen] & own, same(Queen), QueenWeights, sums);

    if (pos.pieceCount[makePiece(us, Bishop)] >= 2) sums.mobility += bothHalves(BishopPair, BishopPair);

    // A legal board has at most 15 attackers; a loaded oddity is capped at the
    // last entry of the scale.
    const int32_t attackers = std::min(sums.attackers, MaxKingAttackers);
    // Weight and scale are never negative: the division is a shift.
    const auto kingAttack = static_cast<int32_t>(static_cast<uint32_t>(sums.weight * KingAttackScale[attackers]) /
                                                 KingAttackDivisor);

    attackedBy[us] = attacks;
    const auto mobOpen = static_cast<int32_t>(sums.mobility >> 32);
    const auto mobEnd = static_cast<int32_t>(static_cast<uint32_t>(sums.mobility));
    return {colourSign(us, mobOpen), colourSign(us, mobEnd), colourSign(us, kingAttack)};
}

}  // namespace

PieceScore evalPieces(const Position& pos, Colour us, Bitboard attackedBy[2], const Bitboard kingZone[2]) {
    PieceAttackRecord unused;
    return scorePieces<false>(pos, us, attackedBy, kingZone, unused, nullptr, 0);
}

void evalPieces(const Position& pos, Bitboard attackedBy[2], const Bitboard kingZone[2], PieceScore scores[2],
                PieceAttackRecord& out, const PieceAttackRecord* reference) {
    if (reference != nullptr) {
        // The squares whose occupant's colour (or emptiness) differs.
        const Bitboard changed = (reference->colours[White] ^ pos.byColour[White]) |
                                 (reference->colours[Black] ^ pos.byColour[Black]);
        scores[White] = scorePieces<true>(pos, White, attackedBy, kingZone, out, reference, changed);
        scores[Black] = scorePieces<true>(pos, Black, attackedBy, kingZone, out, reference, changed);
    } else {
        scores[White] = scorePieces<false>(pos, White, attackedBy, kingZone, out, nullptr, 0);
        scores[Black] = scorePieces<false>(pos, Black, attackedBy, kingZone, out, nullptr, 0);
    }
    out.colours[White] = pos.byColour[White];
    out.colours[Black] = pos.byColour[Black];
    for (PieceType t = Knight; t <= Queen; ++t) out.types[t - Knight] = pos.byType[t];
}

}  // namespace quendrel
