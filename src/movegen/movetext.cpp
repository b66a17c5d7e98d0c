#include "movegen/movetext.h"

#include "movegen/legal.h"

namespace quendrel {

namespace {

constexpr char PromotionLetters[] = "nbrq";
constexpr int32_t NoPromotionIndex = -1;

// The square named by a file letter and a rank digit, or NoSquare.
Square readSquare(char file, char rank) {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return NoSquare;
    return makeSquare(file - 'a', rank - '1');
}

int32_t promotionIndexOf(char letter) {
    switch (letter) {
        case 'n': case 'N': return 0;
        case 'b': case 'B': return 1;
        case 'r': case 'R': return 2;
        case 'q': case 'Q': return 3;
        default: return NoPromotionIndex;
    }
}

// A castling written as the king taking the rook it castles with.
bool isCastlingOnto(const Position& pos, Move m, Square to) {
    return moveKind(m) == Castling && pos.castling.rookFrom[castlingIndexOf(m, pos.sideToMove)] == to;
}

}  // namespace

std::string squareToText(Square s) {
    return std::string{static_cast<char>('a' + fileOf(s)), static_cast<char>('1' + rankOf(s))};
}

std::string moveToText(Move m) {
    if (m == NoMove) return NullMoveText;
    std::string text = squareToText(moveFrom(m)) + squareToText(moveTo(m));
    if (moveKind(m) == Promotion) text += PromotionLetters[m >> 14];
    return text;
}

// The kind of a move (castling, en passant, promotion) is not in its text:
// it comes from the legal move of the position with the same squares. A
// five-character text must name a promotion the position allows; a
// four-character promotion text means the queen, which the legal list holds
// before the under-promotions. Characters after a fifth are not read.
Move textToMove(const Position& pos, std::string_view text) {
    if (text.size() < 4) return NoMove;
    const Square from = readSquare(text[0], text[1]);
    const Square to = readSquare(text[2], text[3]);
    if (from == NoSquare || to == NoSquare) return NoMove;

    int32_t wantedIndex = NoPromotionIndex;
    if (text.size() == 5) {
        wantedIndex = promotionIndexOf(text[4]);
        if (wantedIndex == NoPromotionIndex) return NoMove;
    }

    // The legal list makes and unmakes moves; work on a copy so the caller's
    // position (and its repetition slots) stay untouched.
    Position scratch = pos;
    Move legal[MaxMoves];
    const int32_t n = generateLegalMoves(scratch, legal);
    for (int32_t i = 0; i < n; ++i) {
        const Move m = legal[i];
        if (moveFrom(m) != from || (moveTo(m) != to && !isCastlingOnto(pos, m, to))) continue;
        if (wantedIndex == NoPromotionIndex) return m;
        if (moveKind(m) == Promotion && (m >> 14) == wantedIndex) return m;
    }
    return NoMove;
}

}  // namespace quendrel
