#pragma once
// Piece activity and king safety for one colour: mobility, pressure on the
// squares around the enemy king, rook file bonuses and the bishop pair. The
// same pass completes the colour's attack set for the evaluation driver.

#include "board/position.h"

namespace quendrel {

extern const int32_t KingAttackScale[16];

// One colour's piece terms, in white's view (black's are negative). The king
// attack counts in the opening half only.
struct PieceScore {
    int32_t mobilityOpening;  // mobility, rook files and the bishop pair
    int32_t mobilityEndgame;
    int32_t kingAttack;
};

// The attack set and mobility count of every knight, bishop, rook and queen
// of one position, by the square it stands on, with the placement they were
// computed for. A record describes its own position completely, so any
// record may serve as a reference for any other position: an entry is taken
// over only where the record shows the same piece on the same square and
// both positions agree on every square of its attack set (see evalPieces).
// A record never filled describes an empty board (its sets are read only
// for squares its placement shows a piece on), so it offers nothing.
struct PieceAttackRecord {
    Bitboard colours[2] = {};  // the position's byColour
    Bitboard types[4] = {};    // its byType of knights, bishops, rooks and queens
    Bitboard attacks[64];      // of the piece on each of those squares
    uint8_t mobility[64];      // how many of them do not hold a man of its own side
    // Filled by the evaluation: the position's pawns, and every square each
    // side's men (pawns, pieces and king) attack.
    Bitboard pawns = 0;
    Bitboard attackedBy[2];
};

// attackedBy[us] comes in with our pawn attacks and leaves with our piece
// attacks added.
PieceScore evalPieces(const Position& pos, Colour us, Bitboard attackedBy[2], const Bitboard kingZone[2]);

// Both colours' terms (scores[White], scores[Black]), recording each piece's
// attack set and mobility and the position's placement in out. With a
// reference record, a piece that stands on a square where the reference
// shows the same piece keeps the reference's set and count when no square
// of the set changed colour or emptiness between the two positions: the
// slider meets the same blockers and the same own men.
void evalPieces(const Position& pos, Bitboard attackedBy[2], const Bitboard kingZone[2], PieceScore scores[2],
                PieceAttackRecord& out, const PieceAttackRecord* reference);

// The record's attack sets by square when it describes pos's placement of
// knights, bishops, rooks and queens (and of the men that block them), else
// null: for the move generators at the node the record was filled for.
inline const Bitboard* attacksIfCurrent(const PieceAttackRecord& record, const Position& pos) {
    const Bitboard differs = (record.colours[White] ^ pos.byColour[White]) |
                             (record.colours[Black] ^ pos.byColour[Black]) |
                             (record.types[0] ^ pos.byType[Knight]) | (record.types[1] ^ pos.byType[Bishop]) |
                             (record.types[2] ^ pos.byType[Rook]) | (record.types[3] ^ pos.byType[Queen]);
    return differs == 0 ? record.attacks : nullptr;
}

// The record's attack maps of both colours when it describes pos's whole
// placement (the pawns too, and so the kings), else null.
inline const Bitboard* attackMapsIfCurrent(const PieceAttackRecord& record, const Position& pos) {
    if (record.pawns != pos.byType[Pawn] || attacksIfCurrent(record, pos) == nullptr) return nullptr;
    return record.attackedBy;
}

}  // namespace quendrel
