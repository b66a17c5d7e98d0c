/*
 * Writes a sort key into each entry of a generated move list, by which pickNext later brings moves
 * forward. Keys are read from the board before the move is made, while mover and victim still
 * stand on their squares. Quiet moves take theirs from the history that recordCutoff builds up.
 */
#include "search/move_keys.h"

namespace quendrel {

namespace {

inline int16_t asKey(int32_t key) { return static_cast<int16_t>(key); }

inline bool isQueenPromotion(Move m) { return moveKind(m) == Promotion && promotionType(m) == Queen; }

// The captured pawn is not on the target square, so captureKey cannot be fed from the board; its
// formula with codes 9 and 1 gives 143 for White and 7 for Black.
inline int16_t enPassantKey(Colour us) { return us == White ? WhiteEnPassantKey : BlackEnPassantKey; }

}  // namespace

void keyCaptures(const Position& pos, ScoredMove* list, int32_t n) {
    const Colour us = pos.sideToMove;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        if (isQueenPromotion(m)) {
            list[i].score = QueenPromotionKey;
        } else if (moveKind(m) == EnPassant) {
            list[i].score = enPassantKey(us);
        } else {
            list[i].score = asKey(captureKey(pos.board[moveTo(m)], pos.board[moveFrom(m)]));
        }
    }
}

void keyQuiets(const Position& pos, ScoredMove* list, int32_t n, const HistoryTable& history) {
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        // recordCutoff leaves no entry above 25000, so a history value fits the signed key and
        // stays below CastlingKey.
        list[i].score =
            moveKind(m) == Castling ? CastlingKey : asKey(history.score[pos.board[moveFrom(m)]][moveTo(m)]);
    }
}

void keyEvasions(const Position& pos, ScoredMove* list, int32_t n, const HistoryTable& history) {
    const Colour us = pos.sideToMove;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = list[i].move;
        const Square from = moveFrom(m);
        const Square to = moveTo(m);
        const PieceCode mover = pos.board[from];
        const PieceCode victim = pos.board[to];
        PieceType keyedAs = typeOf(mover);
        if (keyedAs == King) {
            list[i].score = KingStepKey;
        } else if (isQueenPromotion(m)) {
            list[i].score = QueenPromotionKey;
        } else if (moveKind(m) == EnPassant) {
            list[i].score = enPassantKey(us);
        } else if (victim != NoPiece) {
            // A queen taking along a rank or file is keyed as a rook, otherwise as a bishop, so
            // its own higher code does not push the capture back.
            if (keyedAs == Queen)
                keyedAs = rankOf(from) == rankOf(to) || fileOf(from) == fileOf(to) ? Rook : Bishop;
            list[i].score = asKey(captureKey(victim, makePiece(us, keyedAs)));
        } else {
            list[i].score = asKey(history.score[mover][to]);
        }
    }
}

}  // namespace quendrel
