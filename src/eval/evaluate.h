#pragma once
// The static evaluation: opening and endgame halves built in white's view,
// blended by game phase, turned to the side to move's view. It also tells
// whether the side to move is in check and still has pieces, and whether the
// move that led here left the mover's king attacked.

#include "board/position.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

namespace quendrel {

// Per-ply record of the search; evaluate fills all but move.
struct PlyEntry {
    int32_t staticEval;
    Move move;
    uint8_t inCheck;
    uint8_t hasPieces;
    // Whether evaluate filled this entry for the position it stands for; a
    // search may enter a node without (its other fields then keep what an
    // earlier evaluation there left, the record still a valid reference).
    uint8_t evaluated = 0;
    // The pieces' attack sets of the position evaluated here, for the next
    // ply's evaluation to start from.
    PieceAttackRecord pieceAttacks;
    // Each colour's king shelter term here, with what it depends on beside
    // the pawns (the record's): king square, castling rights and rooks on
    // the back rank, packed; NoShelterKey before any evaluation.
    int32_t shelter[2];
    uint32_t shelterKey[2] = {NoShelterKey, NoShelterKey};
    static constexpr uint32_t NoShelterKey = ~uint32_t{0};
};

// No pawns and at most one minor piece a side: neither side can mate. The
// evaluation scores such a position 0.
inline bool drawnByMaterial(const Position& pos) {
    for (Colour c = White; c <= Black; ++c) {
        const int32_t minors = pos.pieceCount[makePiece(c, Knight)] + pos.pieceCount[makePiece(c, Bishop)];
        const int32_t majors = pos.pieceCount[makePiece(c, Rook)] + pos.pieceCount[makePiece(c, Queen)];
        if (pos.pieceCount[makePiece(c, Pawn)] != 0 || minors > 1 || majors != 0) return false;
    }
    return true;
}

// Returns true when the side to move attacks the other king (the position is
// illegal); the entry is filled all the same. The pawn terms come through
// the caller's pawn cache.
bool evaluate(const Position& pos, PawnTable& pawns, PlyEntry& entry);

// The same evaluation, taking over what another entry (usually the
// parent's) shows the last move left alone: the attack sets of the pieces
// that see none of the changed squares (in builds without PEXT lookups, see
// evaluate.cpp) and a king shelter whose inputs stand. Any entry evaluate
// has filled will do, whatever position it was filled for; the score is the
// same as without one.
bool evaluate(const Position& pos, PawnTable& pawns, PlyEntry& entry, const PlyEntry& reference);

// The terms the two halves are summed from.
enum EvalTerm : int32_t {
    MaterialTerm,       // material and piece-square placement
    PawnStructureTerm,  // isolated, weak, doubled, passed and candidate pawns
    PiecesTerm,         // mobility, rook files, the bishop pair
    KingAttackTerm,     // pressure on the squares around the enemy king
    ShelterTerm,        // the pawns in front of the own king
    PassedPawnTerm,     // how free and how well escorted passed pawns run
    EvalTermCount,
};

// The game phase runs from 0 (pawns and kings only) to this, the full
// opening set of pieces; it is the opening half's share of the blend.
constexpr int32_t MaxPhase = 24;

// One evaluation taken apart, in white's view and the score's units. The
// halves are the sums of their terms; blended is
// (phase * opening + (MaxPhase - phase) * endgame) / MaxPhase, rounded
// toward zero; the score is blended + whiteBonus, or 0 when drawnMaterial.
struct EvalBreakdown {
    int32_t opening[EvalTermCount];
    int32_t endgame[EvalTermCount];
    int32_t phase;
    int32_t blended;
    int32_t whiteBonus;
    bool drawnMaterial;  // no pawns and at most one minor piece a side
};

// The same evaluation, also filling the breakdown of its score.
bool evaluate(const Position& pos, PawnTable& pawns, PlyEntry& entry, EvalBreakdown& breakdown);

}  // namespace quendrel
