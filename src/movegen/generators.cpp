#include "movegen/generators.h"

#include "core/bits.h"

namespace quendrel {

namespace {

constexpr Bitboard Rank2 = rankMask[1];
constexpr Bitboard Rank3 = rankMask[2];
constexpr Bitboard Rank6 = rankMask[5];
constexpr Bitboard Rank7 = rankMask[6];
constexpr Bitboard AllSquares = ~Bitboard{0};

constexpr int32_t KnightIndex = 0;
constexpr int32_t BishopIndex = 1;
constexpr int32_t RookIndex = 2;
constexpr int32_t QueenIndex = 3;

// The generators emit the moves; the key is the search's to give.
inline ScoredMove listed(Move m) { return ScoredMove{m, 0}; }

// The pawn geometry of one colour, so that each pawn generator is written
// once. Forward means towards the colour's promotion rank.
template <Colour Us>
struct PawnSide {
    static constexpr Colour Them = Us ^ 1;
    static constexpr PieceCode Mover = makePiece(Us, Pawn);
    static constexpr int32_t Up = Us == White ? 8 : -8;
    static constexpr Bitboard LastRank = Us == White ? Rank8 : Rank1;
    static constexpr Bitboard SeventhRank = Us == White ? Rank7 : Rank2;
    static constexpr Bitboard ThirdRank = Us == White ? Rank3 : Rank6;
    // The first capture direction (towards the h-file for white, the a-file
    // for black) and the second; each excludes the file its pawns would
    // wrap around from.
    static constexpr int32_t FirstCapture = Us == White ? 9 : -9;
    static constexpr int32_t SecondCapture = Us == White ? 7 : -7;
    static constexpr Bitboard FirstCaptureFrom = Us == White ? ~FileH : ~FileA;
    static constexpr Bitboard SecondCaptureFrom = Us == White ? ~FileA : ~FileH;

    static constexpr Bitboard shift(Bitboard b, int32_t by) { return by > 0 ? b << by : b >> -by; }
};

template <Colour Us>
int32_t pawnPushesOf(const Position& pos, ScoredMove* out, Bitboard targets) {
    using S = PawnSide<Us>;
    const Bitboard empty = ~occupancy(pos);
    const Bitboard single = S::shift(pieces(pos, Us, Pawn), S::Up) & empty;
    int32_t n = 0;
    // Under-promotions by push; the queen promotion goes with the captures.
    for (Bitboard b = single & targets & S::LastRank; b; b = clearLowest(b)) {
        const Square to = lowestSquare(b);
        const Square from = to - S::Up;
        out[n++] = listed(makeMoveCode(from, to, Promotion, RookIndex));
        out[n++] = listed(makeMoveCode(from, to, Promotion, BishopIndex));
        out[n++] = listed(makeMoveCode(from, to, Promotion, KnightIndex));
    }
    for (Bitboard b = single & targets & ~S::LastRank; b; b = clearLowest(b)) {
        const Square to = lowestSquare(b);
        out[n++] = listed(makeMoveCode(to - S::Up, to));
    }
    // A double step has the normal kind; makeMove sees it by its distance.
    const Bitboard doubles = S::shift(single & S::ThirdRank, S::Up) & empty & targets;
    for (Bitboard b = doubles; b; b = clearLowest(b)) {
        const Square to = lowestSquare(b);
        out[n++] = listed(makeMoveCode(to - 2 * S::Up, to));
    }
    return n;
}

// Pawn captures in one direction: the promotions by capture first, each as
// queen, rook, bishop and knight, then the plain captures.
template <Colour Us, int32_t Offset>
int32_t pawnCapturesToward(ScoredMove* out, Bitboard destinations) {
    using S = PawnSide<Us>;
    int32_t n = 0;
    for (Bitboard b = destinations & S::LastRank; b; b = clearLowest(b)) {
        const Square to = lowestSquare(b);
        const Square from = to - Offset;
        out[n++] = listed(makeMoveCode(from, to, Promotion, QueenIndex));
        out[n++] = listed(makeMoveCode(from, to, Promotion, RookIndex));
        out[n++] = listed(makeMoveCode(from, to, Promotion, BishopIndex));
        out[n++] = listed(makeMoveCode(from, to, Promotion, KnightIndex));
    }
    for (Bitboard b = destinations & ~S::LastRank; b; b = clearLowest(b)) {
        const Square to = lowestSquare(b);
        out[n++] = listed(makeMoveCode(to - Offset, to));
    }
    return n;
}

template <Colour Us>
int32_t enPassantOf(const Position& pos, ScoredMove* out) {
    using S = PawnSide<Us>;
    if (pos.epSquare == NoSquare) return 0;
    const Square to = pos.epSquare;
    int32_t n = 0;
    // Our pawns stand where an enemy pawn on the target square would attack.
    for (Bitboard b = pieces(pos, Us, Pawn) & squareMasks[to].pawnAttacks[S::Them]; b; b = clearLowest(b)) {
        out[n++] = listed(makeMoveCode(lowestSquare(b), to, EnPassant));
    }
    return n;
}

template <Colour Us>
int32_t pawnCapturesOf(const Position& pos, ScoredMove* out, Bitboard targets) {
    using S = PawnSide<Us>;
    const Bitboard pawns = pieces(pos, Us, Pawn);
    // A pawn only ever moves diagonally onto an enemy piece, whatever the
    // caller's mask lets through.
    const Bitboard victims = targets & pos.byColour[S::Them];
    int32_t n = 0;
    n += pawnCapturesToward<Us, S::FirstCapture>(out + n,
                                                 S::shift(pawns & S::FirstCaptureFrom, S::FirstCapture) & victims);
    n += pawnCapturesToward<Us, S::SecondCapture>(out + n,
                                                  S::shift(pawns & S::SecondCaptureFrom, S::SecondCapture) & victims);
    n += enPassantOf<Us>(pos, out + n);
    // Queen promotions by push belong with the captures: both change the
    // material balance and are searched early.
    const Bitboard pushes = S::shift(pawns & S::SeventhRank, S::Up) & ~occupancy(pos);
    for (Bitboard b = pushes; b; b = clearLowest(b)) {
        const Square to = lowestSquare(b);
        out[n++] = listed(makeMoveCode(to - S::Up, to, Promotion, QueenIndex));
    }
    return n;
}

template <PieceType T>
Bitboard pieceAttacks(Bitboard occ, Square s) {
    if constexpr (T == Knight) return squareMasks[s].knightAttacks;
    if constexpr (T == Bishop) return bishopAttacks(occ, s);
    if constexpr (T == Rook) return rookAttacks(occ, s);
    if constexpr (T == Queen) return queenAttacks(occ, s);
    if constexpr (T == King) return squareMasks[s].kingAttacks;
}

// Moves of one piece from `from` onto every square of `reach`.
inline int32_t movesWithin(ScoredMove* out, Square from, Bitboard reach) {
    int32_t n = 0;
    for (Bitboard b = reach; b; b = clearLowest(b)) {
        const Square to = lowestSquare(b);
        out[n++] = listed(makeMoveCode(from, to));
    }
    return n;
}

template <PieceType T>
int32_t movesFrom(ScoredMove* out, Square from, Bitboard occ, Bitboard targets) {
    return movesWithin(out, from, pieceAttacks<T>(occ, from) & targets);
}

// Every piece of the type in piece-list order.
template <PieceType T>
int32_t pieceMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets) {
    const PieceCode mover = makePiece(c, T);
    const Bitboard occ = occupancy(pos);
    int32_t n = 0;
    for (int32_t i = 0; i < pos.pieceCount[mover]; ++i) {
        n += movesFrom<T>(out + n, pos.pieceList[mover][i], occ, targets);
    }
    return n;
}

// The same from known attack sets.
template <PieceType T>
int32_t knownPieceMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets,
                        const Bitboard* knownAttacks) {
    const PieceCode mover = makePiece(c, T);
    int32_t n = 0;
    for (int32_t i = 0; i < pos.pieceCount[mover]; ++i) {
        const Square from = pos.pieceList[mover][i];
        n += movesWithin(out + n, from, knownAttacks[from] & targets);
    }
    return n;
}

}  // namespace

int32_t whitePawnPushes(const Position& pos, ScoredMove* out, Bitboard targets) {
    return pawnPushesOf<White>(pos, out, targets);
}

int32_t blackPawnPushes(const Position& pos, ScoredMove* out, Bitboard targets) {
    return pawnPushesOf<Black>(pos, out, targets);
}

int32_t whitePawnCaptures(const Position& pos, ScoredMove* out, Bitboard targets) {
    return pawnCapturesOf<White>(pos, out, targets);
}

int32_t blackPawnCaptures(const Position& pos, ScoredMove* out, Bitboard targets) {
    return pawnCapturesOf<Black>(pos, out, targets);
}

int32_t enPassantCaptures(const Position& pos, ScoredMove* out, Colour c) {
    return c == White ? enPassantOf<White>(pos, out) : enPassantOf<Black>(pos, out);
}

int32_t knightMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets) {
    return pieceMoves<Knight>(pos, out, c, targets);
}

int32_t bishopMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets) {
    return pieceMoves<Bishop>(pos, out, c, targets);
}

int32_t rookMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets) {
    return pieceMoves<Rook>(pos, out, c, targets);
}

int32_t queenMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets) {
    return pieceMoves<Queen>(pos, out, c, targets);
}

int32_t kingMoves(const Position& pos, ScoredMove* out, Colour c, Bitboard targets) {
    return movesFrom<King>(out, pos.kingSquare[c], occupancy(pos), targets);
}

// Only the rights and the squares king and rook cross or land on are looked
// at: the rights vanish as soon as king or rook leaves home, and makeMove
// refuses a castling out of, through or into check. King side first.
int32_t castlingMoves(const Position& pos, ScoredMove* out, Colour c) {
    const Bitboard occ = occupancy(pos);
    int32_t n = 0;
    for (const bool queenSide : {false, true}) {
        const int32_t i = castlingIndex(c, queenSide);
        if ((pos.castleRights & (1 << i)) && (occ & pos.castling.mustBeEmpty[i]) == 0) {
            out[n++] = listed(makeMoveCode(pos.castling.kingFrom[i], pos.castling.moveTo[i], Castling));
        }
    }
    return n;
}

int32_t generateCaptures(const Position& pos, ScoredMove* out, Bitboard targets) {
    const Colour us = pos.sideToMove;
    int32_t n = pawnCaptures(pos, out, us, targets);
    n += knightMoves(pos, out + n, us, targets);
    n += bishopMoves(pos, out + n, us, targets);
    n += rookMoves(pos, out + n, us, targets);
    n += queenMoves(pos, out + n, us, targets);
    n += kingMoves(pos, out + n, us, targets);
    return n;
}

int32_t generateQuiets(const Position& pos, ScoredMove* out) {
    const Colour us = pos.sideToMove;
    const Bitboard empty = ~occupancy(pos);
    int32_t n = pawnPushes(pos, out, us, AllSquares);
    n += knightMoves(pos, out + n, us, empty);
    n += bishopMoves(pos, out + n, us, empty);
    n += rookMoves(pos, out + n, us, empty);
    n += queenMoves(pos, out + n, us, empty);
    n += kingMoves(pos, out + n, us, empty);
    n += castlingMoves(pos, out + n, us);
    return n;
}

int32_t knownPieceMoves(const Position& pos, ScoredMove* out, Colour c, PieceType t, Bitboard targets,
                        const Bitboard* knownAttacks) {
    switch (t) {
        case Knight: return knownPieceMoves<Knight>(pos, out, c, targets, knownAttacks);
        case Bishop: return knownPieceMoves<Bishop>(pos, out, c, targets, knownAttacks);
        case Rook: return knownPieceMoves<Rook>(pos, out, c, targets, knownAttacks);
        case Queen: return knownPieceMoves<Queen>(pos, out, c, targets, knownAttacks);
        default: return 0;
    }
}

int32_t generateCaptures(const Position& pos, ScoredMove* out, Bitboard targets, const Bitboard* knownAttacks,
                         Bitboard reach) {
    const Colour us = pos.sideToMove;
    if ((reach & targets & pos.byColour[us ^ 1]) == 0 && pos.epSquare == NoSquare &&
        (pieces(pos, us, Pawn) & (us == White ? Rank7 : Rank2)) == 0) {
        return 0;
    }
    if (knownAttacks == nullptr) return generateCaptures(pos, out, targets);
    int32_t n = pawnCaptures(pos, out, us, targets);
    n += knownPieceMoves<Knight>(pos, out + n, us, targets, knownAttacks);
    n += knownPieceMoves<Bishop>(pos, out + n, us, targets, knownAttacks);
    n += knownPieceMoves<Rook>(pos, out + n, us, targets, knownAttacks);
    n += knownPieceMoves<Queen>(pos, out + n, us, targets, knownAttacks);
    n += kingMoves(pos, out + n, us, targets);
    return n;
}

int32_t generateQuiets(const Position& pos, ScoredMove* out, const Bitboard* knownAttacks) {
    if (knownAttacks == nullptr) return generateQuiets(pos, out);
    const Colour us = pos.sideToMove;
    const Bitboard empty = ~occupancy(pos);
    int32_t n = pawnPushes(pos, out, us, AllSquares);
    n += knownPieceMoves<Knight>(pos, out + n, us, empty, knownAttacks);
    n += knownPieceMoves<Bishop>(pos, out + n, us, empty, knownAttacks);
    n += knownPieceMoves<Rook>(pos, out + n, us, empty, knownAttacks);
    n += knownPieceMoves<Queen>(pos, out + n, us, empty, knownAttacks);
    n += kingMoves(pos, out + n, us, empty);
    n += castlingMoves(pos, out + n, us);
    return n;
}

namespace {

bool isPseudoLegalCastling(const Position& pos, Square from, Square to) {
    const Colour us = pos.sideToMove;
    if (from != pos.kingSquare[us]) return false;
    ScoredMove castles[2];
    const int32_t n = castlingMoves(pos, castles, us);
    for (int32_t i = 0; i < n; ++i) {
        if (moveTo(castles[i].move) == to) return true;
    }
    return false;
}

// Pawn moves of every kind: the kind must agree with what the square pair
// means (a move onto the last rank is always a promotion).
bool isPseudoLegalPawnMove(const Position& pos, Square from, Square to, MoveKind kind) {
    const Colour us = pos.sideToMove;
    const Colour them = us ^ 1;
    const int32_t up = us == White ? 8 : -8;
    const Bitboard toBit = squareMasks[to].bit;
    const bool lastRank = relativeRank(us, rankOf(to)) == 7;
    const bool diagonal = (squareMasks[from].pawnAttacks[us] & toBit) != 0;
    if (kind == EnPassant) return to == pos.epSquare && diagonal;
    if (lastRank != (kind == Promotion)) return false;
    if (diagonal) return (pos.byColour[them] & toBit) != 0;
    if (pos.board[to] != NoPiece) return false;
    if (to == from + up) return true;
    // A double step: from the second rank over an empty square.
    return kind == Normal && relativeRank(us, rankOf(from)) == 1 && to == from + 2 * up &&
           pos.board[from + up] == NoPiece;
}

}  // namespace

bool isPseudoLegal(const Position& pos, Move m) {
    const Square from = moveFrom(m);
    const Square to = moveTo(m);
    const MoveKind kind = moveKind(m);
    const Colour us = pos.sideToMove;
    const PieceCode mover = pos.board[from];
    if (mover == NoPiece || colourOf(mover) != us) return false;
    // Only promotions carry a piece index.
    if (kind != Promotion && (m >> 14) != 0) return false;
    const PieceType type = typeOf(mover);
    // A Chess960 castling names the king's own rook as its target.
    if (kind == Castling) return type == King && isPseudoLegalCastling(pos, from, to);
    if (pos.byColour[us] & squareMasks[to].bit) return false;
    if (type == Pawn) return isPseudoLegalPawnMove(pos, from, to, kind);
    if (kind != Normal) return false;
    const Bitboard occ = occupancy(pos);
    Bitboard reach = 0;
    switch (type) {
        case Knight: reach = pieceAttacks<Knight>(occ, from); break;
        case Bishop: reach = pieceAttacks<Bishop>(occ, from); break;
        case Rook: reach = pieceAttacks<Rook>(occ, from); break;
        case Queen: reach = pieceAttacks<Queen>(occ, from); break;
        case King: reach = pieceAttacks<King>(occ, from); break;
        default: return false;
    }
    return (reach & squareMasks[to].bit) != 0;
}

}  // namespace quendrel
