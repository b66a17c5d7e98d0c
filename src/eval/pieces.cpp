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
struct PieceWeights {
    int32_t kingZone;
    int32_t mobilityOpening;
    int32_t mobilityEndgame;
};
constexpr PieceWeights KnightWeights = {290, 30, 39};
constexpr PieceWeights BishopWeights = {130, 46, 34};
constexpr PieceWeights RookWeights = {208, 28, 26};
constexpr PieceWeights QueenWeights = {200, 12, 19};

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
    int32_t mobOpen = 0;
    int32_t mobEnd = 0;
    int32_t weight = 0;
    int32_t attackers = 0;
};

// Mobility and king-zone pressure of one piece with attack set a.
inline void scoreAttacks(Bitboard a, Bitboard own, Bitboard zone, const PieceWeights& w, PieceSums& sums) {
    if (a & zone) {
        ++sums.attackers;
        sums.weight += w.kingZone;
    }
    const int32_t m = popCount(a & ~own);
    sums.mobOpen += w.mobilityOpening * m;
    sums.mobEnd += w.mobilityEndgame * m;
}

}  // namespace

PieceScore evalPieces(const Position& pos, Colour us, Bitboard attackedBy[2], const Bitboard kingZone[2]) {
    const Colour them = us ^ 1;
    const Bitboard own = pos.byColour[us];
    const Bitboard occ = occupancy(pos);
    const Bitboard zone = kingZone[them];
    const Bitboard ownPawns = pieces(pos, us, Pawn);
    const Bitboard enemyPawns = pieces(pos, them, Pawn);
    Bitboard attacks = attackedBy[us];

    PieceSums sums;
    // All pawns together count as one attacker and add no weight.
    sums.attackers = (attacks & zone) != 0 ? 1 : 0;

    const PieceCode knight = makePiece(us, Knight);
    for (int32_t i = 0; i < pos.pieceCount[knight]; ++i) {
        const Bitboard a = squareMasks[pos.pieceList[knight][i]].knightAttacks;
        attacks |= a;
        scoreAttacks(a, own, zone, KnightWeights, sums);
    }

    const PieceCode bishop = makePiece(us, Bishop);
    for (int32_t i = 0; i < pos.pieceCount[bishop]; ++i) {
        const Bitboard a = bishopAttacks(occ, pos.pieceList[bishop][i]);
        attacks |= a;
        scoreAttacks(a, own, zone, BishopWeights, sums);
    }

    const PieceCode rook = makePiece(us, Rook);
    for (int32_t i = 0; i < pos.pieceCount[rook]; ++i) {
        const Square s = pos.pieceList[rook][i];
        const Bitboard a = rookAttacks(occ, s);
        attacks |= a;
        scoreAttacks(a, own, zone, RookWeights, sums);
        const Bitboard file = fileMask[fileOf(s)];
        if ((file & ownPawns) == 0) {
            sums.mobOpen += RookHalfOpenOpening;
            sums.mobEnd += RookHalfOpenEndgame;
            if ((file & enemyPawns) == 0) {
                sums.mobOpen += RookOpenExtraOpening;
                sums.mobEnd += RookOpenExtraEndgame;
                if (a & ~own & zone) sums.mobOpen += RookOpenKingZoneOpening;
            }
        }
    }

    const PieceCode queen = makePiece(us, Queen);
    for (int32_t i = 0; i < pos.pieceCount[queen]; ++i) {
        const Bitboard a = queenAttacks(occ, pos.pieceList[queen][i]);
        attacks |= a;
        scoreAttacks(a, own, zone, QueenWeights, sums);
    }

    if (pos.pieceCount[bishop] >= 2) {
        sums.mobOpen += BishopPair;
        sums.mobEnd += BishopPair;
    }

    // A legal board has at most 15 attackers; a loaded oddity is capped at the
    // last entry of the scale.
    const int32_t attackers = std::min(sums.attackers, MaxKingAttackers);
    const int32_t kingAttack = sums.weight * KingAttackScale[attackers] / KingAttackDivisor;

    attackedBy[us] = attacks;
    return {colourSign(us, sums.mobOpen), colourSign(us, sums.mobEnd), colourSign(us, kingAttack)};
}

}  // namespace quendrel
