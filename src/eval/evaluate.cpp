#include "eval/evaluate.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/bits.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

namespace quendrel {

namespace {

// Game phase: minor pieces 1, rooks 2, queens 4, summed over both sides;
// anything beyond the full opening set counts as MaxPhase.
constexpr int32_t RookPhase = 2;
constexpr int32_t QueenPhase = 4;

// The side to move has the initiative; scored as a fixed bonus for white.
constexpr int32_t WhiteBonus = 30;

// King zone by file for the shelter values: queen side a-c, centre d-e,
// king side f-h.
constexpr int32_t QueenSideZone = 0;
constexpr int32_t KingSideZone = 2;
constexpr int32_t ShelterZone[8] = {0, 0, 0, 1, 1, 2, 2, 2};

// A king that can no longer castle, standing next to the rook it shuts in.
constexpr int32_t BlockedRookPenalty = 400;
constexpr Bitboard QueenSideRookFiles = FileA | (FileA << 1);
constexpr Bitboard KingSideRookFiles = (FileA << 6) | FileH;
constexpr Bitboard QueenSideKingFiles = (FileA << 2) | (FileA << 3);
constexpr Bitboard KingSideKingFiles = (FileA << 4) | (FileA << 5);

// Against a bare king (pawns aside) a passed pawn that outruns the king, or
// whose own king escorts it from in front, promotes.
constexpr int32_t UnstoppablePawn = 7000;
constexpr int32_t FirstPawnRank = 1;
constexpr int32_t LastRank = 7;

// Per squared relative rank: no own piece in front, no enemy piece in front,
// no square in front held by the enemy alone; then the race of the kings.
constexpr int32_t PathFreeOfOwn = 3;
constexpr int32_t PathFreeOfEnemy = 13;
constexpr int32_t PathNotControlled = 10;
constexpr int32_t EnemyKingDistance = 11;
constexpr int32_t OwnKingDistance = 6;

// Taking a piece's attack set over from the reference record saves work
// only where a fresh one costs several multiplications and table lookups: a
// PEXT or magic lookup is cheaper than the test that it may be skipped (and
// than the mispredicted branches that test brings). Either way the sets, and
// so every score, are the same.
constexpr bool ReuseAttackSets = !QUENDREL_PEXT_SLIDERS && !QUENDREL_MAGIC_SLIDERS;

constexpr uint64_t ByteToFiles = 0x0101010101010101ULL;

inline int32_t kingDistance(Square a, Square b) {
    return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b)));
}

inline int32_t phaseOf(const Position& pos, Colour c) {
    return pos.pieceCount[makePiece(c, Knight)] + pos.pieceCount[makePiece(c, Bishop)] +
           RookPhase * pos.pieceCount[makePiece(c, Rook)] + QueenPhase * pos.pieceCount[makePiece(c, Queen)];
}

// King shelter of colour c (opening half): the shelter of the king's zone,
// averaged with the better wing it may still castle to; and the penalty for a
// king that has lost a right while its rook is stuck behind it.
[[gnu::always_inline]] inline int32_t shelterTerm(const Position& pos, Colour c, const PawnEntry& e) {
    const Square k = pos.kingSquare[c];
    const Bitboard backRank = c == White ? Rank1 : Rank8;
    const Bitboard kingBit = squareMasks[k].bit;
    const Bitboard backRooks = pieces(pos, c, Rook) & backRank;
    const int32_t current = e.shelter[c][ShelterZone[fileOf(k)]];
    int32_t best = current;
    int32_t term = 0;

    if (pos.castleRights & (c == White ? WhiteQueenSide : BlackQueenSide)) {
        best = std::max<int32_t>(best, e.shelter[c][QueenSideZone]);
    } else if ((kingBit & backRank & QueenSideKingFiles) && (backRooks & QueenSideRookFiles)) {
        term -= BlockedRookPenalty;
    }
    if (pos.castleRights & (c == White ? WhiteKingSide : BlackKingSide)) {
        best = std::max<int32_t>(best, e.shelter[c][KingSideZone]);
    } else if ((kingBit & backRank & KingSideKingFiles) && (backRooks & KingSideRookFiles)) {
        term -= BlockedRookPenalty;
    }
    return colourSign(c, term + (best + current) / 2);
}

// Everything shelterTerm reads beside the pawn entry: the king's square,
// the colour's castling rights and its rooks on the back rank.
inline uint32_t shelterKeyOf(const Position& pos, Colour c) {
    const int32_t backRankShift = c == White ? 0 : 56;
    const uint32_t rooks = static_cast<uint32_t>((pieces(pos, c, Rook) >> backRankShift) & 0xFF);
    const uint32_t rights =
        static_cast<uint32_t>(pos.castleRights) & (c == White ? WhiteQueenSide | WhiteKingSide : BlackQueenSide | BlackKingSide);
    return static_cast<uint32_t>(pos.kingSquare[c]) | rights << 6 | rooks << 10;
}

// Passed pawns of colour c (endgame half). Every own pawn on a file that holds
// a passed pawn takes part.
[[gnu::always_inline]] inline int32_t passedTerm(const Position& pos, Colour c, uint8_t passedFiles,
                                                 const Bitboard attackedBy[2], bool opponentBare) {
    const Colour them = c ^ 1;
    const Square ownKing = pos.kingSquare[c];
    const Square theirKing = pos.kingSquare[them];
    int32_t term = 0;
    for (Bitboard b = pieces(pos, c, Pawn) & (passedFiles * ByteToFiles); b; b = clearLowest(b)) {
        const Square p = lowestSquare(b);
        const int32_t r = relativeRank(c, rankOf(p));
        const int32_t r2 = r * r;
        const int32_t ownDist = kingDistance(ownKing, p);
        const int32_t oppDist = kingDistance(theirKing, p);
        if (opponentBare) {
            // Rule of the square: can the enemy king still reach the
            // promotion square in time?
            const int32_t moves = LastRank - r + (pos.sideToMove != c ? 1 : 0) - (r == FirstPawnRank ? 1 : 0);
            const Square promo = makeSquare(fileOf(p), c == White ? LastRank : 0);
            if (moves < kingDistance(theirKing, promo)) {
                term += UnstoppablePawn;
            } else if (ownDist < oppDist && (passedSpan[c][p] & squareMasks[ownKing].bit)) {
                term += UnstoppablePawn;
            }
        } else {
            const Bitboard front = frontFile[c][p];
            if ((front & pos.byColour[c]) == 0) term += PathFreeOfOwn * r2;
            if ((front & pos.byColour[them]) == 0) term += PathFreeOfEnemy * r2;
            if ((front & attackedBy[them] & ~attackedBy[c]) == 0) term += PathNotControlled * r2;
        }
        term += (EnemyKingDistance * oppDist - OwnKingDistance * ownDist) * r2;
    }
    return colourSign(c, term);
}

// Every evaluation runs through here, so the breakdown comes from the very
// values the score is summed from. Inlined into both callers: in the
// search's, the breakdown is a local nobody reads, whose stores the compiler
// drops, so taking the score apart costs the search nothing.
[[gnu::always_inline]] inline bool evaluateInto(const Position& pos, PawnTable& pawns, PlyEntry& entry,
                                                EvalBreakdown& terms, const PlyEntry* reference) {
    const int32_t phaseCount[2] = {phaseOf(pos, White), phaseOf(pos, Black)};

    // Pawn captures: white towards the eighth rank, black towards the first.
    const Bitboard whitePawns = pieces(pos, White, Pawn);
    const Bitboard blackPawns = pieces(pos, Black, Pawn);
    Bitboard attackedBy[2] = {
        ((whitePawns & ~FileA) << 7) | ((whitePawns & ~FileH) << 9),
        ((blackPawns >> 9) & ~FileH) | ((blackPawns >> 7) & ~FileA),
    };
    const Bitboard kingZone[2] = {squareMasks[pos.kingSquare[White]].kingAttacks,
                                  squareMasks[pos.kingSquare[Black]].kingAttacks};

    PieceScore scores[2];
    evalPieces(pos, attackedBy, kingZone, scores, entry.pieceAttacks,
               ReuseAttackSets && reference != nullptr ? &reference->pieceAttacks : nullptr);
    const PieceScore& white = scores[White];
    const PieceScore& black = scores[Black];
    attackedBy[White] |= kingZone[White];
    attackedBy[Black] |= kingZone[Black];
    entry.pieceAttacks.pawns = pos.byType[Pawn];
    entry.pieceAttacks.attackedBy[White] = attackedBy[White];
    entry.pieceAttacks.attackedBy[Black] = attackedBy[Black];
    const PawnEntry& e = probePawns(pawns, pos);

    // A colour's shelter is the reference's when the pawns and the colour's
    // king, rights and back-rank rooks are as they were there.
    const bool samePawns = reference != nullptr && reference->pieceAttacks.pawns == pos.byType[Pawn] &&
                           ((reference->pieceAttacks.colours[White] ^ pos.byColour[White]) & pos.byType[Pawn]) == 0;
    int32_t shelter = 0;
    int32_t passed = 0;
    for (Colour c = White; c <= Black; ++c) {
        const uint32_t key = shelterKeyOf(pos, c);
        const int32_t term =
            samePawns && reference->shelterKey[c] == key ? reference->shelter[c] : shelterTerm(pos, c, e);
        entry.shelter[c] = term;
        entry.shelterKey[c] = key;
        shelter += term;
        passed += passedTerm(pos, c, e.passedFiles[c], attackedBy, phaseCount[c ^ 1] == 0);
    }
    const int32_t opening = pos.openingScore + e.opening + white.mobilityOpening + black.mobilityOpening +
                            white.kingAttack + black.kingAttack + shelter;
    const int32_t endgame = pos.endgameScore + e.endgame + white.mobilityEndgame + black.mobilityEndgame + passed;
    const int32_t phase = std::min(MaxPhase, phaseCount[White] + phaseCount[Black]);
    const int32_t blended = (phase * opening + (MaxPhase - phase) * endgame) / MaxPhase;
    int32_t score = blended + WhiteBonus;
    if (pos.sideToMove == Black) score = -score;

    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;
    const bool drawnMaterial = drawnByMaterial(pos);
    entry.staticEval = drawnMaterial ? 0 : score;
    entry.evaluated = 1;
    entry.inCheck = (attackedBy[them] & squareMasks[pos.kingSquare[us]].bit) != 0 ? 1 : 0;
    entry.hasPieces = static_cast<uint8_t>(std::min<int32_t>(phaseCount[us], std::numeric_limits<uint8_t>::max()));

    // The same values term by term, for the breakdown. Summing them in a loop
    // here instead would keep the record in memory and slow the search, so
    // the sums above are written out; a new term must join both places.
    static_assert(EvalTermCount == 6, "every term is summed above and recorded here");
    terms.opening[MaterialTerm] = pos.openingScore;
    terms.endgame[MaterialTerm] = pos.endgameScore;
    terms.opening[PawnStructureTerm] = e.opening;
    terms.endgame[PawnStructureTerm] = e.endgame;
    terms.opening[PiecesTerm] = white.mobilityOpening + black.mobilityOpening;
    terms.endgame[PiecesTerm] = white.mobilityEndgame + black.mobilityEndgame;
    terms.opening[KingAttackTerm] = white.kingAttack + black.kingAttack;
    terms.endgame[KingAttackTerm] = 0;
    terms.opening[ShelterTerm] = shelter;
    terms.endgame[ShelterTerm] = 0;
    terms.opening[PassedPawnTerm] = 0;
    terms.endgame[PassedPawnTerm] = passed;
    terms.phase = phase;
    terms.blended = blended;
    terms.whiteBonus = WhiteBonus;
    terms.drawnMaterial = drawnMaterial;
    return (attackedBy[us] & squareMasks[pos.kingSquare[them]].bit) != 0;
}

}  // namespace

bool evaluate(const Position& pos, PawnTable& pawns, PlyEntry& entry) {
    EvalBreakdown unused;
    return evaluateInto(pos, pawns, entry, unused, nullptr);
}

bool evaluate(const Position& pos, PawnTable& pawns, PlyEntry& entry, const PlyEntry& reference) {
    EvalBreakdown unused;
    return evaluateInto(pos, pawns, entry, unused, &reference);
}

bool evaluate(const Position& pos, PawnTable& pawns, PlyEntry& entry, EvalBreakdown& breakdown) {
    return evaluateInto(pos, pawns, entry, breakdown, nullptr);
}

}  // namespace quendrel
