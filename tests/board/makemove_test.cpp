/*
 * Checks making and unmaking moves on a Position against a slow reference that edits the board and
 * rebuilds the rest with recomputeFromBoard. pseudoLegalMoves supplies the moves; checkEveryMove
 * compares each result with naiveMake's, while playRandomGames plays long lines and unwinds them
 * without that reference. Every unmake takes the same move and UndoRecord as its make, last move
 * first. A refused castling must leave the position untouched, but a move that merely leaves the
 * mover's own king attacked is made, and the caller has to take it back. The remaining tests pin
 * single moves, clocks, keys, null moves and castling masks to written values.
 */
#include "board/makemove.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/attacks.h"
#include "board/board_test_helpers.h"
#include "board/zobrist.h"
#include "core/bits.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using testing_support::loadFen;
using testing_support::positionDifference;

// Positions rich in castling, en passant, promotions and captures.
const char* const RichPositions[] = {
    StartFen,
    KiwipeteFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    RookPawnsFen,
    PromotionsFen,
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 0 1",
    SymmetricMiddlegameFen,
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "4k3/1P6/8/8/8/8/1p6/4K3 b - - 0 1",
    CastlingBlackFen,
    "6r1/5P2/8/8/8/8/2p5/1R2K2k b - - 0 1",
};

// Chess960 positions: kings already on their targets, rooks crossing the
// king's square, king and rook trading squares, inner and outer rooks.
const char* const Chess960Positions[] = {
    Chess960PerftFen,
    "nrbbqnkr/pppppp1p/8/6p1/8/5N2/PPPPPPPP/NRBBQ1KR w HBhb - 0 1",
    "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
    "rk5r/8/8/8/8/8/8/RK5R b AHah - 0 1",
    "2rk3r/8/8/8/8/8/8/2RK3R w CHch - 0 1",
    "1rk3r1/8/8/8/8/8/8/rRK5 w B - 0 1",
    "r3k1rr/8/8/8/8/8/8/RR2K2R w HBga - 0 1",
    "4k3/8/8/8/8/8/8/3RKR2 w FD - 0 1",
    "4rk2/8/8/8/8/8/8/4RK2 b e - 0 1",
};

// Files count from 0 at the a-file, so the king ends on g or c and the rook on f or d. Chess960
// uses the same targets wherever the pieces started.
constexpr int32_t KingSideKingFile = 6, KingSideRookFile = 5, QueenSideKingFile = 2, QueenSideRookFile = 3;

// The start and end squares of one castling. In Chess960 they may coincide: a king on g1 that
// castles king side has kingFrom equal to kingTo.
struct CastlingSquares {
    Square kingFrom, rookFrom, kingTo, rookTo;
};

// Castling right i (white king side, white queen side, black king side,
// black queen side) as the rules of chess place its pieces.
CastlingSquares castlingSquares(const Position& pos, int32_t i) {
    // Index i doubles as the bit number in castleRights: 0 and 1 are White's, 2 and 3 Black's, and
    // the odd ones are queen side.
    const Colour c = i / 2;
    const bool queenSide = i % 2 == 1;
    const int32_t rank = c == White ? 0 : 7;
    return {pos.kingSquare[c], pos.castling.rookFrom[i],
            makeSquare(queenSide ? QueenSideKingFile : KingSideKingFile, rank),
            makeSquare(queenSide ? QueenSideRookFile : KingSideRookFile, rank)};
}

// All squares from a to b with both ends included, in either order. The numbers run along a rank,
// so this is a path only when both squares share one: e1 (4) to c1 (2) gives squares 2, 3 and 4.
Bitboard spanOf(Square a, Square b) {
    Bitboard span = 0;
    for (Square s = a < b ? a : b; s <= (a < b ? b : a); ++s) span |= squareMasks[s].bit;
    return span;
}

// Adds one move, or four when the pawn reaches its last rank. Steps and captures both come through
// here; double steps and en passant can't promote and are added directly.
void addPawnMoves(Square from, Square to, bool promotes, std::vector<Move>& out) {
    if (!promotes) {
        out.push_back(makeMoveCode(from, to));
        return;
    }
    // The index selects the promotion piece, from 0 for a knight to 3 for a queen.
    for (int32_t index = 0; index < 4; ++index) out.push_back(makeMoveCode(from, to, Promotion, index));
}

// Every pseudo-legal move, castling included, found the slow way. A
// Chess960 castling is written as the king taking its rook.
std::vector<Move> pseudoLegalMoves(const Position& pos, bool chess960 = false) {
    std::vector<Move> moves;
    const Colour us = pos.sideToMove;
    const Bitboard own = pos.byColour[us];
    const Bitboard enemy = pos.byColour[us ^ 1];
    const Bitboard occ = occupancy(pos);
    // Works on a copy of the bitboard and drops the lowest bit each round, so each own piece is
    // visited once.
    for (Bitboard b = own; b; b = clearLowest(b)) {
        const Square s = lowestSquare(b);
        Bitboard targets = 0;
        switch (typeOf(pos.board[s])) {
            case Knight:
                targets = squareMasks[s].knightAttacks;
                break;
            case Bishop:
                targets = bishopAttacks(occ, s);
                break;
            case Rook:
                targets = rookAttacks(occ, s);
                break;
            case Queen:
                targets = queenAttacks(occ, s);
                break;
            case King:
                targets = squareMasks[s].kingAttacks;
                break;
            case Pawn: {
                const int32_t up = us == White ? 8 : -8;
                // Relative rank 6 is the seventh rank seen from the mover's side, so the next step
                // or capture lands on the last rank.
                const bool promotes = relativeRank(us, rankOf(s)) == 6;
                // There is no bounds check, so a pawn must never stand on its last rank, where s +
                // up would leave the board.
                if (pos.board[s + up] == NoPiece) {
                    addPawnMoves(s, s + up, promotes, moves);
                    // Nested inside the single-step test because a double step needs both squares
                    // ahead to be empty.
                    if (relativeRank(us, rankOf(s)) == 1 && pos.board[s + 2 * up] == NoPiece) {
                        moves.push_back(makeMoveCode(s, s + 2 * up));
                    }
                }
                for (Bitboard c = squareMasks[s].pawnAttacks[us] & enemy; c; c = clearLowest(c)) {
                    addPawnMoves(s, lowestSquare(c), promotes, moves);
                }
                // The en-passant square is empty, so the capture loop above can't find this move;
                // it needs its own test and its own move kind.
                if (pos.epSquare != NoSquare &&
                    (squareMasks[s].pawnAttacks[us] & squareMasks[pos.epSquare].bit)) {
                    moves.push_back(makeMoveCode(s, pos.epSquare, EnPassant));
                }
                break;
            }
        }
        // Pawns leave targets at 0, so this loop adds nothing for them.
        for (Bitboard t = targets & ~own; t; t = clearLowest(t))
            moves.push_back(makeMoveCode(s, lowestSquare(t)));
    }
    // Runs over the mover's two rights: 0 and 1 for White, 2 and 3 for Black.
    for (int32_t i = 2 * us; i < 2 * us + 2; ++i) {
        if (!(pos.castleRights & (1 << i))) continue;
        const CastlingSquares c = castlingSquares(pos, i);
        // Both paths must be free, not just the king's. In standard queen-side castling the rook's
        // path a1 to d1 brings in b1, which the king never touches.
        const Bitboard crossed = spanOf(c.kingFrom, c.kingTo) | spanOf(c.rookFrom, c.rookTo);
        // The castling king and rook don't block each other, so their own squares are taken out.
        // Without this even a plain castling would look blocked by its own king.
        const Bitboard inTheWay = crossed & occ & ~squareMasks[c.kingFrom].bit & ~squareMasks[c.rookFrom].bit;
        // Attacked squares are not looked at here. Such castlings stay in the list on purpose, so
        // that the refusal by makeMove is exercised too.
        if (inTheWay == 0) moves.push_back(makeMoveCode(c.kingFrom, chess960 ? c.rookFrom : c.kingTo, Castling));
    }
    return moves;
}

// attackersTo is masked with one side's pieces, so only attackers of colour c count.
bool attackedBy(const Position& pos, Square s, Colour c) {
    return (attackersTo(pos, s) & pos.byColour[c]) != 0;
}

// A castling the slow way: no square of the king's way attacked before
// the move, and the king not attacked after it.
bool naiveCastle(const Position& before, Move m, Position& after) {
    const Colour us = before.sideToMove;
    // The direction of the written move gives the side. In Chess960 the target is the rook's
    // square, which keeps this right even if the king itself goes the other way: king b8 with rook
    // a8 is queen side, though the king ends on c8.
    const int32_t i = 2 * us + (moveTo(m) < moveFrom(m) ? 1 : 0);
    const CastlingSquares c = castlingSquares(before, i);
    // The span includes the king's own square, so castling out of check is refused as well.
    for (Bitboard way = spanOf(c.kingFrom, c.kingTo); way; way = clearLowest(way)) {
        if (attackedBy(before, lowestSquare(way), us ^ 1)) return false;
    }
    // Both start squares are emptied before either piece is placed. The squares can overlap, and
    // with king g1 and rook h1 a later clearing of g1 would wipe out the king that belongs there.
    after.board[c.kingFrom] = NoPiece;
    after.board[c.rookFrom] = NoPiece;
    after.board[c.kingTo] = makePiece(us, King);
    after.board[c.rookTo] = makePiece(us, Rook);
    after.castleRights &= us == White ? ~(WhiteKingSide | WhiteQueenSide) : ~(BlackKingSide | BlackQueenSide);
    after.epSquare = NoSquare;
    after.sideToMove = us ^ 1;
    after.halfmoveClock = before.halfmoveClock + 1;
    recomputeFromBoard(after);
    // The rook may have been shielding the king. With king c1, rook b1 and an enemy rook on a1, c1
    // is not attacked before the move, but it is once the rook has gone to d1.
    return !attackedBy(after, c.kingTo, us ^ 1);
}

// The position after m, built by editing the board and rebuilding
// everything from scratch. Returns false for a castling through check.
bool naiveMake(const Position& before, Move m, Position& after) {
    // Starts from a full copy, so whatever is not edited below carries over. After a false return
    // the contents of after are not a finished position, and callers must not compare them.
    after = before;
    if (moveKind(m) == Castling) return naiveCastle(before, m, after);
    const Square from = moveFrom(m), to = moveTo(m);
    const Colour us = before.sideToMove;
    const PieceCode p = before.board[from];
    after.board[to] = p;
    after.board[from] = NoPiece;
    if (moveKind(m) == Promotion) after.board[to] = makePiece(us, promotionType(m));
    // The captured pawn stands behind the target square, not on it: e5 takes d6 (43) removes the
    // pawn on d5 (35).
    if (moveKind(m) == EnPassant) after.board[us == White ? to - 8 : to + 8] = NoPiece;
    // The square passed over is the midpoint: e2 (12) to e4 (28) gives e3 (20). It is set after
    // every double step, whether or not an enemy pawn could capture there.
    after.epSquare = typeOf(p) == Pawn && (to - from == 16 || from - to == 16) ? (from + to) / 2 : NoSquare;
    // A right is lost when its king or its rook moves or is taken.
    for (int32_t i = 0; i < 4; ++i) {
        if (!(before.castleRights & (1 << i))) continue;
        // Read from before, since after still holds the old kingSquare until the rebuild and must
        // not be relied on for derived data.
        const CastlingSquares c = castlingSquares(before, i);
        if (from == c.kingFrom || from == c.rookFrom || to == c.rookFrom) after.castleRights &= ~(1 << i);
    }
    after.sideToMove = us ^ 1;
    // The target square is read from before because after already has the moving piece on it. En
    // passant lands on an empty square and has to be named separately.
    const bool capture = before.board[to] != NoPiece || moveKind(m) == EnPassant;
    after.halfmoveClock = capture || typeOf(p) == Pawn ? 0 : before.halfmoveClock + 1;
    recomputeFromBoard(after);
    return true;
}

// For every pseudo-legal move: the incremental result equals the rebuilt
// one, the record is right, and unmaking restores everything.
void checkEveryMove(const char* fen, bool chess960) {
    Position pos = loadFen(fen, chess960);
    pushRepetition(pos, 0xABCDEF);  // some earlier history
    pos.halfmoveClock = 37;         // a clock that a reset and a step both change
    const Position original = pos;
    // One pos is used for all moves of the list, so each move must be fully undone or the next
    // comparison fails. A failed ASSERT leaves only this helper, and the calling test goes on to
    // its next position.
    for (const Move m : pseudoLegalMoves(original, chess960)) {
        Position expected{};
        const bool expectMade = naiveMake(original, m, expected);
        UndoRecord undo{};
        const bool made = makeMove(pos, m, undo);
        ASSERT_EQ(made, expectMade) << fen << " move " << m;
        ASSERT_EQ(checkConsistency(pos), "") << fen << " move " << m;
        if (made) {
            // naiveMake doesn't touch the repetition history, so it is copied over before the
            // comparison; the next check covers it by looking for the old key.
            expected.repetitions = pos.repetitions;
            ASSERT_EQ(positionDifference(pos, expected), "") << fen << " move " << m;
            EXPECT_TRUE(isRepeated(pos, original.hashKey)) << fen << " move " << m;
            // In Chess960 a castling's target holds the mover's own rook, and in en passant the
            // target is empty, so neither may record a captured piece from that square.
            const bool noCapture = moveKind(m) == EnPassant || moveKind(m) == Castling;
            EXPECT_EQ(undo.captured, noCapture ? NoPiece : original.board[moveTo(m)]);
            EXPECT_EQ(undo.hashKey, original.hashKey);
            EXPECT_EQ(undo.castleRights, original.castleRights);
            EXPECT_EQ(undo.epSquare, original.epSquare);
            EXPECT_EQ(undo.halfmoveClock, original.halfmoveClock);
            unmakeMove(pos, m, undo);
            ASSERT_EQ(checkConsistency(pos), "") << fen << " move " << m;
        }
        // Runs for refused moves too, which must not leave a trace.
        ASSERT_EQ(positionDifference(pos, original), "") << fen << " move " << m;
        EXPECT_FALSE(isRepeated(pos, original.hashKey)) << fen << " move " << m;
    }
}

TEST(MakeMove, EveryMoveMatchesARebuildAndUnmakesExactly) {
    for (const char* fen : RichPositions) checkEveryMove(fen, false);
}

TEST(MakeMove, EveryChess960MoveMatchesARebuildAndUnmakesExactly) {
    for (const char* fen : Chess960Positions) checkEveryMove(fen, true);
}

// Long random games, made move by move and taken back in reverse order.
void playRandomGames(const char* fen, bool chess960, uint64_t& seed) {
    // A linear congruential generator. The seed is held by reference, so the sequence carries on
    // from game to game and from position to position, and a run repeats exactly.
    auto nextRandom = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator have short periods, so the top 31 bits are used.
        return static_cast<uint32_t>(seed >> 33);
    };
    for (int32_t game = 0; game < 4; ++game) {
        Position pos = loadFen(fen, chess960);
        const Position original = pos;
        // Keeps a full copy of the position from before the move, which the unwinding below
        // compares against at every step.
        struct Played {
            Move move;
            UndoRecord undo;
            Position before;
        };
        std::vector<Played> line;
        for (int32_t ply = 0; ply < 80; ++ply) {
            std::vector<Move> moves = pseudoLegalMoves(pos, chess960);
            bool played = false;
            while (!moves.empty() && !played) {
                const size_t pick = nextRandom() % moves.size();
                const Move m = moves[pick];
                // A tried move leaves the list, so the loop ends even if every move turns out to
                // be refused or illegal.
                moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(pick));
                // Copies pos before makeMove changes it.
                Played entry{m, {}, pos};
                if (!makeMove(pos, m, entry.undo)) continue;
                ASSERT_EQ(checkConsistency(pos), "") << fen << " ply " << ply;
                // makeMove has already passed the turn, so sideToMove ^ 1 is the side that just
                // moved. If its king is attacked the move was illegal and is taken back, which
                // also tests an unmake in the middle of a game.
                if (isInCheck(pos, pos.sideToMove ^ 1)) {
                    unmakeMove(pos, m, entry.undo);
                    ASSERT_EQ(positionDifference(pos, entry.before), "");
                    continue;
                }
                line.push_back(entry);
                played = true;
            }
            // No legal move is left, so the game ends in mate or stalemate before ply 80.
            if (!played) break;
        }
        while (!line.empty()) {
            unmakeMove(pos, line.back().move, line.back().undo);
            ASSERT_EQ(checkConsistency(pos), "") << fen;
            ASSERT_EQ(positionDifference(pos, line.back().before), "") << fen;
            line.pop_back();
        }
        EXPECT_EQ(positionDifference(pos, original), "") << fen;
    }
}

TEST(MakeMove, RandomGamesUnwindToTheStart) {
    uint64_t seed = 0x853C49E6748FEA9BULL;
    for (const char* fen : RichPositions) playRandomGames(fen, false, seed);
}

TEST(MakeMove, RandomChess960GamesUnwindToTheStart) {
    uint64_t seed = 0x853C49E6748FEA9BULL;
    for (const char* fen : Chess960Positions) playRandomGames(fen, true, seed);
}

// One written example: the move is made from fen and must lead to fenAfter.
struct MoveCase {
    const char* name;
    const char* fen;
    Move move;
    const char* fenAfter;  // nullptr: the move is refused
};

// Turns a name into a square number with a1 as 0: "e4" is 4 + 8 * 3 = 28. The name isn't checked
// and must be a valid square.
constexpr Square sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

TEST(MakeMove, Examples) {
    const MoveCase cases[] = {
        {"castling with f1 attacked is refused", "4k3/8/8/8/8/8/5r2/4K2R w K - 0 1",
         makeMoveCode(sq("e1"), sq("g1"), Castling), nullptr},
        {"castling out of check is refused", "4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1",
         makeMoveCode(sq("e1"), sq("g1"), Castling), nullptr},
        {"castling into check is refused", "4k3/8/8/8/8/8/6r1/4K2R w K - 0 1",
         makeMoveCode(sq("e1"), sq("g1"), Castling), nullptr},
        {"black queen side through d8 attacked", "r3k3/8/8/8/8/8/8/3RK3 b q - 0 1",
         makeMoveCode(sq("e8"), sq("c8"), Castling), nullptr},
        {"queen side with only b1 attacked is allowed", "1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
         makeMoveCode(sq("e1"), sq("c1"), Castling), "1r2k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
        {"king side castling", CastlingWhiteFen,
         makeMoveCode(sq("e1"), sq("g1"), Castling), "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 0 1"},
        {"black queen side castling", CastlingBlackFen,
         makeMoveCode(sq("e8"), sq("c8"), Castling), "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 0 1"},
        {"double step sets the en-passant square", StartFen, makeMoveCode(sq("e2"), sq("e4")),
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"the next move clears it", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
         makeMoveCode(sq("g8"), sq("f6")), "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
        {"capturing the h8 rook drops black's king side", CastlingWhiteFen,
         makeMoveCode(sq("h1"), sq("h8")), "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0 1"},
        {"moving the a1 rook drops white's queen side", CastlingWhiteFen,
         makeMoveCode(sq("a1"), sq("a5")), "r3k2r/8/8/R7/8/8/8/4K2R b Kkq - 0 1"},
        {"a king move drops both rights", CastlingWhiteFen,
         makeMoveCode(sq("e1"), sq("e2")), "r3k2r/8/8/8/8/8/4K3/R6R b kq - 0 1"},
        {"capturing promotion to a knight", "4k2r/6P1/8/8/8/8/8/4K3 w k - 0 1",
         makeMoveCode(sq("g7"), sq("h8"), Promotion, 0), "4k2N/8/8/8/8/8/8/4K3 b - - 0 1"},
        {"black promotes to a queen", "4k3/8/8/8/8/8/1p6/4K3 b - - 0 1",
         makeMoveCode(sq("b2"), sq("b1"), Promotion, 3), "4k3/8/8/8/8/8/8/1q2K3 w - - 0 1"},
        {"white en passant", EnPassantD6Fen, makeMoveCode(sq("e5"), sq("d6"), EnPassant),
         "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"},
        {"black en passant", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", makeMoveCode(sq("d4"), sq("e3"), EnPassant),
         "4k3/8/8/8/8/4p3/8/4K3 w - - 0 1"},
    };
    for (const MoveCase& c : cases) {
        Position pos = loadFen(c.fen);
        pushRepetition(pos, 77);
        const Position before = pos;
        UndoRecord undo{};
        const bool made = makeMove(pos, c.move, undo);
        EXPECT_EQ(checkConsistency(pos), "") << c.name;
        // Stops this case on a mismatch, since the checks below would otherwise use a null
        // fenAfter or unmake a move that was never made.
        if (made != (c.fenAfter != nullptr)) {
            ADD_FAILURE() << c.name << (made ? ": made, should be refused" : ": refused, should be made");
            continue;
        }
        if (!made) {
            EXPECT_EQ(positionDifference(pos, before), "") << c.name;
            EXPECT_FALSE(isRepeated(pos, before.hashKey)) << c.name;
            continue;
        }
        // The expected texts end in "0 1" even after quiet moves such as g8 to f6, so the clock is
        // not tested here but in the HalfmoveClock test.
        EXPECT_EQ(toFen(pos), c.fenAfter) << c.name;
        // A position loaded from the expected text has its keys and scores computed afresh, so any
        // drift in the incremental updates shows up as a difference.
        const Position fresh = loadFen(c.fenAfter);
        EXPECT_EQ(pos.hashKey, fresh.hashKey) << c.name;
        EXPECT_EQ(pos.pawnKey, fresh.pawnKey) << c.name;
        EXPECT_EQ(pos.openingScore, fresh.openingScore) << c.name;
        EXPECT_EQ(pos.endgameScore, fresh.endgameScore) << c.name;
        if (moveKind(c.move) == EnPassant) {
            EXPECT_EQ(undo.captured, NoPiece) << c.name;
        }
        unmakeMove(pos, c.move, undo);
        EXPECT_EQ(checkConsistency(pos), "") << c.name;
        EXPECT_EQ(positionDifference(pos, before), "") << c.name;
    }
}

// The fifty-move count: a capture or a pawn move (en passant and promotion
// included) starts it again; every other move, castling too, adds a ply.
// Taking the move back restores the count, and the key never holds it.
TEST(MakeMove, HalfmoveClock) {
    struct Case {
        const char* name;
        const char* fen;
        Move move;
        int32_t clockAfter;
    };
    // The steps from 99 to 100 and from 140 to 0 show that the count neither stops at nor depends
    // on the fifty-move limit.
    const Case cases[] = {
        {"a quiet rook move counts on", "4k3/8/8/8/8/8/8/R3K3 w - - 99 120", makeMoveCode(sq("a1"), sq("a7")), 100},
        {"a king move counts on", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", makeMoveCode(sq("e1"), sq("d2")), 1},
        {"castling counts on", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 12 30", makeMoveCode(sq("e1"), sq("g1"), Castling), 13},
        {"a capture restarts", "4k2r/8/8/8/8/8/8/4K2R w - - 57 80", makeMoveCode(sq("h1"), sq("h8")), 0},
        {"a pawn step restarts", "4k3/8/8/8/8/8/4P3/4K3 w - - 57 80", makeMoveCode(sq("e2"), sq("e3")), 0},
        {"a double step restarts", "4k3/8/8/8/8/8/4P3/4K3 w - - 57 80", makeMoveCode(sq("e2"), sq("e4")), 0},
        {"en passant restarts", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 3 40", makeMoveCode(sq("e5"), sq("d6"), EnPassant), 0},
        {"a promotion restarts", "4k3/1P6/8/8/8/8/8/4K3 w - - 9 70", makeMoveCode(sq("b7"), sq("b8"), Promotion, 3), 0},
        {"a capture past the rule restarts", "4k2r/8/8/8/8/8/8/4K2R w - - 140 150", makeMoveCode(sq("h1"), sq("h8")), 0},
    };
    for (const Case& c : cases) {
        Position pos = loadFen(c.fen);
        const Position before = pos;
        UndoRecord undo{};
        ASSERT_TRUE(makeMove(pos, c.move, undo)) << c.name;
        EXPECT_EQ(pos.halfmoveClock, c.clockAfter) << c.name;
        EXPECT_EQ(pos.hashKey, computeHashKey(pos)) << c.name;
        unmakeMove(pos, c.move, undo);
        EXPECT_EQ(positionDifference(pos, before), "") << c.name;
    }
}

TEST(MakeMove, DoubleStepKeyCarriesTheEnPassantSquare) {
    Position pos = loadFen(StartFen);
    UndoRecord undo{};
    const uint64_t before = pos.hashKey;
    ASSERT_TRUE(makeMove(pos, makeMoveCode(sq("e2"), sq("e4")), undo));
    EXPECT_EQ(pos.epSquare, 20);
    // The key changes by XOR: the pawn leaves e2 and enters e4, the side flips and the en-passant
    // term for e3 comes in. Castling rights don't change and add no term. Black has no pawn that
    // could capture on e3, yet the term is still expected.
    const uint64_t expected =
        before ^ zobristPiece[1][sq("e2")] ^ zobristPiece[1][sq("e4")] ^ zobristSide ^ zobristEnPassant[20];
    EXPECT_EQ(pos.hashKey, expected);
    UndoRecord second{};
    // The reply has to take the en-passant term out of the key again, which the comparison with a
    // full recomputation proves.
    ASSERT_TRUE(makeMove(pos, makeMoveCode(sq("b8"), sq("c6")), second));
    EXPECT_EQ(pos.epSquare, NoSquare);
    EXPECT_EQ(pos.hashKey, computeHashKey(pos));
}

// A single move that touches three piece counts and one castling right: the pawn goes, a knight
// appears, and the rook on h8 falls with Black's king-side right.
TEST(MakeMove, CapturingPromotionUpdatesCountsAndRights) {
    Position pos = loadFen("r3k2r/6P1/8/8/8/8/8/4K3 w kq - 0 1");
    UndoRecord undo{};
    ASSERT_TRUE(makeMove(pos, makeMoveCode(sq("g7"), sq("h8"), Promotion, 0), undo));
    EXPECT_EQ(undo.captured, makePiece(Black, Rook));
    EXPECT_EQ(pos.board[sq("h8")], makePiece(White, Knight));
    EXPECT_EQ(pos.pieceCount[makePiece(White, Pawn)], 0);
    EXPECT_EQ(pos.pieceCount[makePiece(White, Knight)], 1);
    EXPECT_EQ(pos.pieceCount[makePiece(Black, Rook)], 1);
    EXPECT_EQ(pos.castleRights, BlackQueenSide);
    // The only pawn has promoted, and the pawn key of a board without pawns is 0.
    EXPECT_EQ(pos.pawnKey, 0u);
    EXPECT_EQ(checkConsistency(pos), "");
}

TEST(NullMove, PassesTheTurnAndRestores) {
    const char* fens[] = {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", KiwipeteFen};
    for (const char* fen : fens) {
        Position pos = loadFen(fen);
        pushRepetition(pos, 99);
        const Position before = pos;
        // The old en-passant square is the only thing handed back, and the caller must keep it for
        // unmakeNullMove.
        const Square saved = makeNullMove(pos);
        EXPECT_EQ(saved, before.epSquare);
        EXPECT_EQ(pos.sideToMove, before.sideToMove ^ 1);
        EXPECT_EQ(pos.halfmoveClock, before.halfmoveClock + 1) << "a pass counts like a quiet move";
        EXPECT_EQ(pos.epSquare, NoSquare);
        EXPECT_EQ(checkConsistency(pos), "") << fen;
        // Builds the expected key from the old position with just the side and the en-passant
        // square changed. Its stored hashKey is stale, so the key is computed from the fields.
        Position other = before;
        other.sideToMove ^= 1;
        other.epSquare = NoSquare;
        EXPECT_EQ(pos.hashKey, computeHashKey(other)) << fen;
        EXPECT_EQ(pos.pawnKey, before.pawnKey);
        EXPECT_FALSE(isRepeated(pos, before.hashKey)) << "a null move pushes nothing";
        unmakeNullMove(pos, saved);
        EXPECT_EQ(checkConsistency(pos), "") << fen;
        EXPECT_EQ(positionDifference(pos, before), "") << fen;
    }
}

TEST(CastleMask, CornersAndKingSquares) {
    const Position pos = loadFen(StartFen);
    // Each mask holds the rights that survive a move from or to the square, one bit per right. On
    // a1 13 (binary 1101) drops bit 1, White's queen side; on e1 12 (1100) drops both white
    // rights.
    const struct {
        Square s;
        uint8_t mask;
    } cases[] = {{0, 13}, {4, 12}, {7, 14}, {56, 7}, {60, 3}, {63, 11}};
    int32_t special = 0;
    for (const auto& c : cases) EXPECT_EQ(pos.castling.rightsKept[c.s], c.mask) << c.s;
    // Counts the squares that drop a right. Exactly six means that no square beyond those listed
    // costs one.
    for (Square s = 0; s < 64; ++s) special += pos.castling.rightsKept[s] != 15;
    EXPECT_EQ(special, 6);
}

}  // namespace
}  // namespace quendrel
