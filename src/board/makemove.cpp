/*
 * Plays and takes back moves on one Position, keeping its board array, bitboards, piece lists,
 * hash keys, score sums and repetition history in step. makeMove first saves the scalar state in
 * the caller's UndoRecord, then applies each change as a difference; castling branches off to its
 * own routine. unmakeMove copies the scalars back and reverses only the board, sets and lists, so
 * moves must be taken back in the opposite order to their making, each with its own record. Null
 * moves need no record, just the en-passant square that makeNullMove returns.
 */
#include "board/makemove.h"

#ifdef QUENDREL_CONSISTENCY_CHECKS
#include <cstdio>
#include <cstdlib>
#include <string>
#endif

#include "board/attacks.h"
#include "board/psqt.h"
#include "board/zobrist.h"
#include "core/bits.h"

namespace quendrel {

namespace {

// Two ranks of eight squares: e2 is 12 and e4 is 28.
constexpr int32_t DoubleStepDistance = 16;

// Fills the gap with the last entry, so removal takes constant time but does not keep the order:
// taking 10 out of {10, 20, 30} leaves {30, 20}. It also holds when s is itself the last entry.
// listIndex[s] goes stale, since it has meaning only for occupied squares.
void removeFromList(Position& pos, PieceCode c, Square s) {
    const int32_t last = pos.pieceList[c][--pos.pieceCount[c]];
    pos.pieceList[c][pos.listIndex[s]] = last;
    pos.listIndex[last] = pos.listIndex[s];
}

void appendToList(Position& pos, PieceCode c, Square s) {
    pos.listIndex[s] = pos.pieceCount[c];
    pos.pieceList[c][pos.pieceCount[c]++] = s;
}

// Overwrites listIndex[to], so a captured piece must have left its own list before the capturer
// arrives.
void moveInList(Position& pos, PieceCode c, Square from, Square to) {
    pos.pieceList[c][pos.listIndex[from]] = to;
    pos.listIndex[to] = pos.listIndex[from];
}

// One sum covers both colours and no sign is applied here, so any difference between the colours
// has to come from the table entry for the piece code.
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
    // The XOR is right only if from and to differ and to is already empty: with a knight taking a
    // knight, an uncleared victim bit would be switched off instead of on.
    const Bitboard fromTo = squareBit(from) | squareBit(to);
    pos.byColour[colourOf(c)] ^= fromTo;
    pos.byType[typeOf(c)] ^= fromTo;
    pos.board[to] = c;
    pos.board[from] = NoPiece;
    moveInList(pos, c, from, to);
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

// Must run before the first change. Piece placement is not saved, because unmakeMove derives it
// from the move and the captured code.
void saveState(const Position& pos, UndoRecord& undo, PieceCode captured) {
    undo.hashKey = pos.hashKey;
    undo.pawnKey = pos.pawnKey;
    undo.openingScore = pos.openingScore;
    undo.endgameScore = pos.endgameScore;
    undo.captured = captured;
    undo.epSquare = pos.epSquare;
    undo.castleRights = pos.castleRights;
    undo.halfmoveClock = pos.halfmoveClock;
}

// Back to the saved keys, sums, rights and en-passant square, with the
// mover to move again. The repetition entry is the caller's business.
void restoreState(Position& pos, const UndoRecord& undo) {
    pos.hashKey = undo.hashKey;
    pos.pawnKey = undo.pawnKey;
    pos.epSquare = undo.epSquare;
    pos.castleRights = undo.castleRights;
    pos.halfmoveClock = undo.halfmoveClock;
    pos.openingScore = undo.openingScore;
    pos.endgameScore = undo.endgameScore;
    // Flipped here so that unmakeMove can read the mover's colour straight afterwards.
    pos.sideToMove ^= 1;
}

// Lifts the king and the castling rook off their squares, then sets them
// down on the new ones, so the two may trade or share squares in any way.
// Board, sets and lists only: keys and sums are the caller's business.
void placeCastlingPair(Position& pos, Colour us, Square kingFrom, Square rookFrom, Square kingTo, Square rookTo) {
    const PieceCode king = makePiece(us, King);
    const PieceCode rook = makePiece(us, Rook);
    // Both slots are read before anything is written: if the king lands on the rook's start
    // square, its new index overwrites the rook's.
    const int32_t kingSlot = pos.listIndex[kingFrom];
    const int32_t rookSlot = pos.listIndex[rookFrom];
    // XOR copes with every overlap. With king f1 to g1 and rook g1 to f1 the two masks are equal,
    // so the colour set stays as it is; a piece that stays put gives an empty mask.
    const Bitboard kingBits = squareBit(kingFrom) ^ squareBit(kingTo);
    const Bitboard rookBits = squareBit(rookFrom) ^ squareBit(rookTo);
    pos.byColour[us] ^= kingBits ^ rookBits;
    pos.byType[King] ^= kingBits;
    pos.byType[Rook] ^= rookBits;
    // Both start squares are emptied before either target is filled, or clearing one could erase a
    // piece just set down.
    pos.board[kingFrom] = NoPiece;
    pos.board[rookFrom] = NoPiece;
    pos.board[kingTo] = king;
    pos.board[rookTo] = rook;
    pos.pieceList[king][kingSlot] = kingTo;
    pos.listIndex[kingTo] = kingSlot;
    pos.pieceList[rook][rookSlot] = rookTo;
    pos.listIndex[rookTo] = rookSlot;
    pos.kingSquare[us] = kingTo;
}

// The king may not start on, cross or land on an attacked square. The
// attacks are seen with king and rook lifted off the board: a rook that
// shielded its king's target along the rank does not shield it once it has
// moved.
bool castlingIsSafe(const Position& pos, int32_t i) {
    const Colour them = pos.sideToMove ^ 1;
    const Bitboard occ =
        occupancy(pos) ^ squareBit(pos.castling.kingFrom[i]) ^ squareBit(pos.castling.rookFrom[i]);
    for (Bitboard path = pos.castling.kingPath[i]; path; path &= path - 1) {
        if (attackersTo(pos, lowestSquare(path), occ) & pos.byColour[them]) return false;
    }
    return true;
}

bool makeCastling(Position& pos, Move m, UndoRecord& undo) {
    const Colour us = pos.sideToMove;
    const int32_t i = castlingIndexOf(m, us);
    // Tested before any write, so a refusal leaves both the position and the undo record
    // untouched.
    if (!castlingIsSafe(pos, i)) return false;
    const CastlingRules& rules = pos.castling;
    const Square kingFrom = rules.kingFrom[i], rookFrom = rules.rookFrom[i];
    const Square kingTo = rules.kingTo[i], rookTo = rules.rookTo[i];
    const PieceCode king = makePiece(us, King);
    const PieceCode rook = makePiece(us, Rook);

    // The king's target may hold the castling rook, which is not a capture, so NoPiece is passed
    // rather than the board's content.
    saveState(pos, undo, NoPiece);
    ++pos.halfmoveClock;  // castling is neither a capture nor a pawn move
    // The key holds one value for the whole set of rights, so the old set's value comes out and
    // the new set's goes in.
    pos.hashKey ^= rules.rightsKey[pos.castleRights];
    pos.castleRights &= rules.rightsKept[kingFrom];
    pos.hashKey ^= rules.rightsKey[pos.castleRights];
    if (pos.epSquare != NoSquare) {
        pos.hashKey ^= zobristEnPassant[pos.epSquare];
        pos.epSquare = NoSquare;
    }

    placeCastlingPair(pos, us, kingFrom, rookFrom, kingTo, rookTo);
    // If a piece keeps its square, its two terms cancel. The pawn key needs no change.
    pos.hashKey ^= zobristPiece[king][kingFrom] ^ zobristPiece[king][kingTo] ^ zobristPiece[rook][rookFrom] ^
                   zobristPiece[rook][rookTo] ^ zobristSide;
    subtractScores(pos, king, kingFrom);
    subtractScores(pos, rook, rookFrom);
    addScores(pos, king, kingTo);
    addScores(pos, rook, rookTo);
    pos.sideToMove = us ^ 1;
    pushRepetition(pos, undo.hashKey);
    verifyConsistency(pos, "makeMove", m);
    return true;
}

}  // namespace

// Apart from castling, nothing here tests whether the mover's own king is left attacked, so a true
// result does not mean that the move was legal.
bool makeMove(Position& pos, Move m, UndoRecord& undo) {
    const MoveKind kind = moveKind(m);
    if (kind == Castling) return makeCastling(pos, m, undo);
    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;
    const Square from = moveFrom(m);
    const Square to = moveTo(m);
    const PieceCode p = pos.board[from];
    const PieceCode captured = pos.board[to];

    saveState(pos, undo, captured);
    // A capture or a pawn move restarts the fifty-move count.
    pos.halfmoveClock = captured != NoPiece || typeOf(p) == Pawn ? 0 : pos.halfmoveClock + 1;

    // The victim goes first: its list slot is found through listIndex[to], which shiftPiece is
    // about to overwrite.
    if (captured != NoPiece) {
        pos.byColour[them] ^= squareBit(to);
        pos.byType[typeOf(captured)] ^= squareBit(to);
        removeFromList(pos, captured, to);
        subtractScores(pos, captured, to);
        pos.hashKey ^= zobristPiece[captured][to];
        if (typeOf(captured) == Pawn) pos.pawnKey ^= zobristPiece[captured][to];
    }

    // Most moves leave the rights as they are (there are often none left):
    // the key changes only when they do.
    const int32_t rights = pos.castleRights & pos.castling.rightsKept[from] & pos.castling.rightsKept[to];
    // The masks of both squares were applied, so a single capture can end rights tied to its start
    // and to its target.
    if (rights != pos.castleRights) {
        pos.hashKey ^= pos.castling.rightsKey[pos.castleRights] ^ pos.castling.rightsKey[rights];
        pos.castleRights = rights;
    }

    // The old square expires with every move; its key must come out before a double step sets a
    // new one.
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
    } else if (typeOf(p) == Pawn) {
        if (to - from == DoubleStepDistance || from - to == DoubleStepDistance) {
            // The midpoint is the square jumped over: for e2 to e4, (12 + 28) / 2 = 20, which is
            // e3. It is set after every double step, whether or not an enemy pawn could take.
            pos.epSquare = (from + to) / 2;
            pos.hashKey ^= zobristEnPassant[pos.epSquare];
        } else if (kind == Promotion) {
            // The pawn already stands on the target, with its key and scores counted there, so
            // those are now exchanged for the new piece's. The colour set stays. The pawn must
            // leave its list before the new piece joins, as both use listIndex[to].
            const PieceCode promoted = makePiece(us, promotionType(m));
            pos.byType[Pawn] ^= squareBit(to);
            pos.byType[typeOf(promoted)] ^= squareBit(to);
            pos.hashKey ^= zobristPiece[p][to] ^ zobristPiece[promoted][to];
            pos.pawnKey ^= zobristPiece[p][to];
            pos.board[to] = promoted;
            removeFromList(pos, p, to);
            appendToList(pos, promoted, to);
            addScores(pos, promoted, to);
            subtractScores(pos, p, to);
        } else if (kind == EnPassant) {
            // The victim stands behind the target, not on it: white taking towards d6 (43) removes
            // the pawn on d5 (35). The earlier capture step found the target empty and did
            // nothing.
            const Square victimSquare = us == White ? to - 8 : to + 8;
            const PieceCode victim = makePiece(them, Pawn);
            pos.byType[Pawn] ^= squareBit(victimSquare);
            pos.byColour[them] ^= squareBit(victimSquare);
            subtractScores(pos, victim, victimSquare);
            pos.hashKey ^= zobristPiece[victim][victimSquare];
            pos.pawnKey ^= zobristPiece[victim][victimSquare];
            pos.board[victimSquare] = NoPiece;
            removeFromList(pos, victim, victimSquare);
        }
    }
    // Last, when little else is still wanted: the position left joins the
    // line's history.
    pushRepetition(pos, undo.hashKey);
    verifyConsistency(pos, "makeMove", m);
    return true;
}

void unmakeMove(Position& pos, Move m, const UndoRecord& undo) {
    const Square from = moveFrom(m);
    const Square to = moveTo(m);
    const MoveKind kind = moveKind(m);

    // Keys and score sums are final after this; what follows must not touch them.
    restoreState(pos, undo);
    const Colour us = pos.sideToMove;
    if (kind == Castling) {
        const int32_t i = castlingIndexOf(m, us);
        // The same routine runs backwards, with targets passed as starts, so it handles
        // overlapping squares equally well.
        placeCastlingPair(pos, us, pos.castling.kingTo[i], pos.castling.rookTo[i], from, pos.castling.rookFrom[i]);
        popRepetition(pos, undo.hashKey);
        verifyConsistency(pos, "unmakeMove", m);
        return;
    }
    const Colour them = us ^ 1;

    // After a promotion this is the promoted piece; it travels back as such and becomes a pawn
    // again below.
    const PieceCode p = pos.board[to];
    shiftPiece(pos, p, to, from);

    const PieceCode captured = undo.captured;
    // Only after the mover has left, since shiftPiece clears board[to] and needs the mover's entry
    // in listIndex[to]. The victim rejoins at the end of its list, so list order may differ from
    // before the move.
    if (captured != NoPiece) {
        pos.byColour[them] |= squareBit(to);
        pos.byType[typeOf(captured)] |= squareBit(to);
        pos.board[to] = captured;
        appendToList(pos, captured, to);
    }

    if (typeOf(p) == King) {
        pos.kingSquare[us] = from;
    } else if (kind == Promotion) {
        const PieceCode pawn = makePiece(us, Pawn);
        pos.byType[typeOf(p)] ^= squareBit(from);
        pos.byType[Pawn] ^= squareBit(from);
        pos.board[from] = pawn;
        removeFromList(pos, p, from);
        appendToList(pos, pawn, from);
    } else if (kind == EnPassant) {
        // undo.captured is NoPiece for en passant, so the pawn is put back here.
        const Square victimSquare = us == White ? to - 8 : to + 8;
        const PieceCode victim = makePiece(them, Pawn);
        pos.byType[Pawn] |= squareBit(victimSquare);
        pos.byColour[them] |= squareBit(victimSquare);
        pos.board[victimSquare] = victim;
        appendToList(pos, victim, victimSquare);
    }
    popRepetition(pos, undo.hashKey);
    verifyConsistency(pos, "unmakeMove", m);
}

// Adds nothing to the repetition history, so unmakeNullMove has nothing to remove from it.
Square makeNullMove(Position& pos) {
    const Square saved = pos.epSquare;
    pos.sideToMove ^= 1;
    ++pos.halfmoveClock;
    pos.hashKey ^= zobristSide;
    if (saved != NoSquare) {
        pos.hashKey ^= zobristEnPassant[saved];
        pos.epSquare = NoSquare;
    }
    verifyConsistency(pos, "makeNullMove", NoMove);
    return saved;
}

// XOR with the same keys undoes itself; only the en-passant square has to be handed back, as the
// null move erased it.
void unmakeNullMove(Position& pos, Square savedEpSquare) {
    pos.sideToMove ^= 1;
    --pos.halfmoveClock;
    pos.hashKey ^= zobristSide;
    pos.epSquare = savedEpSquare;
    if (savedEpSquare != NoSquare) pos.hashKey ^= zobristEnPassant[savedEpSquare];
    verifyConsistency(pos, "unmakeNullMove", NoMove);
}

}  // namespace quendrel
