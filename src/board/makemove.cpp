#include "board/makemove.h"

#ifdef QUENDREL_CONSISTENCY_CHECKS
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

#include "board/zobrist.h"
#include "eval/psqt.h"
#include "movegen/attacks.h"

namespace quendrel {

// A move from or to a corner drops that rook's right whether the rook moves
// or is captured; a king leaving its home square drops both of its rights.
const uint8_t castleMask[64] = {
    13, 15, 15, 15, 12, 15, 15, 14,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    7,  15, 15, 15, 3,  15, 15, 11,  //
};

namespace {

constexpr int32_t DoubleStepDistance = 16;

struct RookShift {
    Square from;
    Square to;
};

// The rook's move of a castling, told by the king's target square.
RookShift castlingRook(Square kingTo) {
    switch (kingTo) {
        case 6:
            return {7, 5};  // e1g1: h1 to f1
        case 2:
            return {0, 3};  // e1c1: a1 to d1
        case 62:
            return {63, 61};  // e8g8: h8 to f8
        default:
            return {56, 59};  // e8c8: a8 to d8
    }
}

void removeFromList(Position& pos, PieceCode c, Square s) {
    const int32_t last = pos.pieceList[c][--pos.pieceCount[c]];
    pos.pieceList[c][pos.listIndex[s]] = last;
    pos.listIndex[last] = pos.listIndex[s];
}

void appendToList(Position& pos, PieceCode c, Square s) {
    pos.listIndex[s] = pos.pieceCount[c];
    pos.pieceList[c][pos.pieceCount[c]++] = s;
}

void moveInList(Position& pos, PieceCode c, Square from, Square to) {
    pos.pieceList[c][pos.listIndex[from]] = to;
    pos.listIndex[to] = pos.listIndex[from];
}

void addScores(Position& pos, PieceCode c, Square s) {
    pos.openingScore += pieceSquareOpening[c][s];
    pos.endgameScore += pieceSquareEndgame[c][s];
}

void subtractScores(Position& pos, PieceCode c, Square s) {
    pos.openingScore -= pieceSquareOpening[c][s];
    pos.endgameScore -= pieceSquareEndgame[c][s];
}

// Moves a piece's bitboard bits, board entry and list entry; keys and scores
// are the caller's business.
void shiftPiece(Position& pos, PieceCode c, Square from, Square to) {
    const Bitboard fromTo = squareMasks[from].bit | squareMasks[to].bit;
    pos.byColour[colourOf(c)] ^= fromTo;
    pos.byType[typeOf(c)] ^= fromTo;
    pos.board[to] = c;
    pos.board[from] = NoPiece;
    moveInList(pos, c, from, to);
}

bool attackedBy(const Position& pos, Square s, Colour attacker) {
    return (attackersTo(pos, s) & pos.byColour[attacker]) != 0;
}

// Checking builds verify the whole record after every change, so that a
// broken incremental update is caught at the move that broke it rather than
// many nodes later. Compiled out otherwise.
#ifdef QUENDREL_CONSISTENCY_CHECKS
void verifyConsistency(const Position& pos, const char* operation, Move m) {
    const std::string problem = checkConsistency(pos);
    if (problem.empty()) return;
    std::fprintf(stderr, "position inconsistent after %s of move 0x%04x: %s (board now %s)\n", operation, m,
                 problem.c_str(), toFen(pos).c_str());
    std::abort();
}
#else
inline void verifyConsistency(const Position&, const char*, Move) {}
#endif

}  // namespace

bool makeMove(Position& pos, Move m, UndoRecord& undo) {
    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;
    const Square from = moveFrom(m);
    const Square to = moveTo(m);
    const MoveKind kind = moveKind(m);
    const PieceCode p = pos.board[from];
    const PieceCode captured = pos.board[to];

    undo.hashKey = pos.hashKey;
    undo.pawnKey = pos.pawnKey;
    undo.openingScore = pos.openingScore;
    undo.endgameScore = pos.endgameScore;
    undo.captured = captured;
    undo.epSquare = pos.epSquare;
    undo.castleRights = pos.castleRights;

    pushRepetition(pos, pos.hashKey);

    if (captured != NoPiece) {
        pos.byColour[them] ^= squareMasks[to].bit;
        pos.byType[typeOf(captured)] ^= squareMasks[to].bit;
        removeFromList(pos, captured, to);
        subtractScores(pos, captured, to);
        pos.hashKey ^= zobristPiece[captured][to];
        if (typeOf(captured) == Pawn) pos.pawnKey ^= zobristPiece[captured][to];
    }

    pos.hashKey ^= zobristCastle[pos.castleRights];
    pos.castleRights &= castleMask[from] & castleMask[to];
    pos.hashKey ^= zobristCastle[pos.castleRights];

    if (pos.epSquare != NoSquare) {
        pos.hashKey ^= zobristEnPassant[pos.epSquare];
        pos.epSquare = NoSquare;
    }

    shiftPiece(pos, p, from, to);
    pos.hashKey ^= zobristPiece[p][to] ^ zobristSide ^ zobristPiece[p][from];
    if (typeOf(p) == Pawn) pos.pawnKey ^= zobristPiece[p][to] ^ zobristPiece[p][from];
    addScores(pos, p, to);
    subtractScores(pos, p, from);
    pos.sideToMove = them;

    if (typeOf(p) == King) {
        pos.kingSquare[us] = to;
        if (kind == Castling) {
            // The king already stands on its target, the rook still in its
            // corner: the king may not start on, cross or land on an
            // attacked square.
            const int32_t d = to > from ? 1 : -1;
            const bool refused =
                attackedBy(pos, from, them) || attackedBy(pos, from + d, them) || attackedBy(pos, to, them);
            const RookShift rook = castlingRook(to);
            const PieceCode rookCode = makePiece(us, Rook);
            shiftPiece(pos, rookCode, rook.from, rook.to);
            pos.hashKey ^= zobristPiece[rookCode][rook.from] ^ zobristPiece[rookCode][rook.to];
            addScores(pos, rookCode, rook.to);
            subtractScores(pos, rookCode, rook.from);
            if (refused) {
                unmakeMove(pos, m, undo);
                return false;
            }
        }
    } else if (typeOf(p) == Pawn) {
        if (to - from == DoubleStepDistance || from - to == DoubleStepDistance) {
            pos.epSquare = (from + to) / 2;
            pos.hashKey ^= zobristEnPassant[pos.epSquare];
        } else if (kind == Promotion) {
            const PieceCode promoted = makePiece(us, promotionType(m));
            pos.byType[Pawn] ^= squareMasks[to].bit;
            pos.byType[typeOf(promoted)] ^= squareMasks[to].bit;
            pos.hashKey ^= zobristPiece[p][to] ^ zobristPiece[promoted][to];
            pos.pawnKey ^= zobristPiece[p][to];
            pos.board[to] = promoted;
            removeFromList(pos, p, to);
            appendToList(pos, promoted, to);
            addScores(pos, promoted, to);
            subtractScores(pos, p, to);
        } else if (kind == EnPassant) {
            const Square victimSquare = us == White ? to - 8 : to + 8;
            const PieceCode victim = makePiece(them, Pawn);
            pos.byType[Pawn] ^= squareMasks[victimSquare].bit;
            pos.byColour[them] ^= squareMasks[victimSquare].bit;
            subtractScores(pos, victim, victimSquare);
            pos.hashKey ^= zobristPiece[victim][victimSquare];
            pos.pawnKey ^= zobristPiece[victim][victimSquare];
            pos.board[victimSquare] = NoPiece;
            removeFromList(pos, victim, victimSquare);
        }
    }
    verifyConsistency(pos, "makeMove", m);
    return true;
}

void unmakeMove(Position& pos, Move m, const UndoRecord& undo) {
    const Square from = moveFrom(m);
    const Square to = moveTo(m);
    const MoveKind kind = moveKind(m);

    pos.hashKey = undo.hashKey;
    pos.pawnKey = undo.pawnKey;
    pos.epSquare = undo.epSquare;
    pos.castleRights = undo.castleRights;
    pos.openingScore = undo.openingScore;
    pos.endgameScore = undo.endgameScore;
    popRepetition(pos, pos.hashKey);

    pos.sideToMove ^= 1;
    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;

    const PieceCode p = pos.board[to];
    shiftPiece(pos, p, to, from);

    const PieceCode captured = undo.captured;
    if (captured != NoPiece) {
        pos.byColour[them] |= squareMasks[to].bit;
        pos.byType[typeOf(captured)] |= squareMasks[to].bit;
        pos.board[to] = captured;
        appendToList(pos, captured, to);
    }

    if (typeOf(p) == King) {
        pos.kingSquare[us] = from;
        if (kind == Castling) {
            const RookShift rook = castlingRook(to);
            shiftPiece(pos, makePiece(us, Rook), rook.to, rook.from);
        }
    } else if (kind == Promotion) {
        const PieceCode pawn = makePiece(us, Pawn);
        pos.byType[typeOf(p)] ^= squareMasks[from].bit;
        pos.byType[Pawn] ^= squareMasks[from].bit;
        pos.board[from] = pawn;
        removeFromList(pos, p, from);
        appendToList(pos, pawn, from);
    } else if (kind == EnPassant) {
        const Square victimSquare = us == White ? to - 8 : to + 8;
        const PieceCode victim = makePiece(them, Pawn);
        pos.byType[Pawn] |= squareMasks[victimSquare].bit;
        pos.byColour[them] |= squareMasks[victimSquare].bit;
        pos.board[victimSquare] = victim;
        appendToList(pos, victim, victimSquare);
    }
    verifyConsistency(pos, "unmakeMove", m);
}

Square makeNullMove(Position& pos) {
    const Square saved = pos.epSquare;
    pos.sideToMove ^= 1;
    pos.hashKey ^= zobristSide;
    if (saved != NoSquare) {
        pos.hashKey ^= zobristEnPassant[saved];
        pos.epSquare = NoSquare;
    }
    verifyConsistency(pos, "makeNullMove", NoMove);
    return saved;
}

void unmakeNullMove(Position& pos, Square savedEpSquare) {
    pos.sideToMove ^= 1;
    pos.hashKey ^= zobristSide;
    pos.epSquare = savedEpSquare;
    if (savedEpSquare != NoSquare) pos.hashKey ^= zobristEnPassant[savedEpSquare];
    verifyConsistency(pos, "unmakeNullMove", NoMove);
}

}  // namespace quendrel
