#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval_support.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using evaltest::load;
using evaltest::testPawns;
using evaltest::mirrorFen;

struct Evaluation {
    PlyEntry entry;
    bool illegal;
};

Evaluation evaluateFresh(const Position& pos) {
    clearPawnTable(testPawns);
    Evaluation e{};
    e.entry.move = makeMoveCode(12, 28);
    e.illegal = evaluate(pos, testPawns, e.entry);
    return e;
}

Evaluation evaluateFen(const std::string& fen) { return evaluateFresh(load(fen)); }

struct EvalCase {
    const char* fen;
    int32_t staticEval;
    int32_t inCheck;
    int32_t hasPieces;
    bool illegal;
};

const EvalCase WholeEvaluations[] = {
    {StartFen, 30, 0, 12, false},
    {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 54, 0, 12, false},
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8", 105, 0, 12, false},
    {KiwipeteFen, 635, 0, 12, false},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", -574, 0, 12, false},
    {"r2qkb1r/ppp2ppp/2n1bn2/3pp3/8/1P3NP1/PBPPPPBP/RN1QK2R w KQkq - 0 6", -472, 0, 12, false},
    {"2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/P4PPP/R2QR1K1 b - - 0 14", -204, 0, 9, false},
    {"r4rk1/pp3ppp/2p5/8/3P4/6P1/PP3PKP/R4R2 b - - 0 20", -57, 0, 4, false},
    {"2r3k1/5pp1/7p/8/8/6P1/5PKP/2R5 w - - 0 30", 259, 0, 2, false},
    {"8/8/4k3/P7/8/8/8/7K w - - 0 1", 7501, 0, 0, false},
    {"8/8/4k3/P7/8/8/8/7K b - - 0 1", -501, 0, 0, false},
    {"8/5k2/8/8/8/8/2K1p3/8 b - - 0 1", 8302, 0, 0, false},
    {"6k1/5ppp/8/8/8/8/1p3PPP/6K1 w - - 0 1", -9332, 0, 0, false},
    {"7k/8/8/3K4/8/1P6/8/8 b - - 0 1", -2364, 0, 0, false},
    {"8/1p3k2/p1p5/P1P5/1P4p1/6P1/5K2/8 w - - 0 40", 30, 0, 0, false},
    {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", 0, 0, 1, false},
    {"4k3/8/8/8/8/8/8/4KNN1 b - - 0 1", -6552, 0, 0, false},
    {"3k4/8/8/8/8/8/3K4/3R4 w - - 0 1", 5601, 0, 2, false},
    {"r3k3/8/8/8/8/8/8/R3K2R w Kq - 0 1", 5410, 0, 4, false},
    {"4k3/4q3/8/8/8/8/8/4K3 w - - 0 1", -10117, 1, 0, false},
    {"4k3/4q3/8/8/8/8/8/4K3 b - - 0 1", 10117, 0, 4, true},
};

TEST(Evaluate, WholeEvaluations) {
    for (const EvalCase& c : WholeEvaluations) {
        SCOPED_TRACE(c.fen);
        const Evaluation e = evaluateFen(c.fen);
        EXPECT_EQ(e.entry.staticEval, c.staticEval);
        EXPECT_EQ(e.entry.inCheck, c.inCheck);
        EXPECT_EQ(e.entry.hasPieces, c.hasPieces);
        EXPECT_EQ(e.illegal, c.illegal);
        EXPECT_EQ(e.entry.move, makeMoveCode(12, 28)) << "the move field is the caller's";
    }
}

// The same evaluations in one run over a warm, shared pawn table.
TEST(Evaluate, WarmTableGivesTheSameAnswers) {
    clearPawnTable(testPawns);
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (const EvalCase& c : WholeEvaluations) {
            SCOPED_TRACE(c.fen);
            PlyEntry entry{};
            const bool illegal = evaluate(load(c.fen), testPawns, entry);
            EXPECT_EQ(entry.staticEval, c.staticEval);
            EXPECT_EQ(illegal, c.illegal);
        }
    }
}

// At most one minor piece per side and no pawns is a draw whoever moves.
TEST(Evaluate, InsufficientMaterialIsZero) {
    const char* const fens[] = {
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",   "4k3/8/8/8/8/8/8/4K3 b - - 0 1",
        "4k3/8/8/8/8/8/8/4KN2 w - - 0 1",  "4k3/8/8/8/8/8/8/4KN2 b - - 0 1",
        "4kn2/8/8/8/8/8/8/4KB2 w - - 0 1", "4kn2/8/8/8/8/8/8/4KB2 b - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(evaluateFen(fen).entry.staticEval, 0);
    }
    // Two knights, or a pawn, are not caught by the rule.
    EXPECT_NE(evaluateFen("4k3/8/8/8/8/8/8/4KNN1 w - - 0 1").entry.staticEval, 0);
    EXPECT_NE(evaluateFen("4k3/8/8/8/8/8/P7/4K3 w - - 0 1").entry.staticEval, 0);
}

// A bare-king race is decided by the side to move: a pawn that outruns the
// king only when its own side moves gets 7000 then and not otherwise, so the
// two evaluations (each in its mover's view; the +30 for white cancels) add
// up to 7000. A pawn on its start rank may double-step: on a2 it needs 5
// moves with white to move, and a king 6 steps from a8 is too late.
TEST(Evaluate, RuleOfTheSquare) {
    struct Race {
        const char* whiteToMove;
        const char* blackToMove;
        int32_t sum;
    };
    const Race races[] = {
        {"8/8/4k3/P7/8/8/8/7K w - - 0 1", "8/8/4k3/P7/8/8/8/7K b - - 0 1", 7000},
        {"8/8/8/8/8/6k1/P7/7K w - - 0 1", "8/8/8/8/8/6k1/P7/7K b - - 0 1", 7000},
        // A king 5 steps from a8 catches the a2 pawn whoever moves.
        {"8/8/8/8/8/5k2/P7/7K w - - 0 1", "8/8/8/8/8/5k2/P7/7K b - - 0 1", 0},
        // A black pawn on its start rank, winning only with black to move.
        {"7k/p7/6K1/8/8/8/8/8 w - - 0 1", "7k/p7/6K1/8/8/8/8/8 b - - 0 1", 7000},
    };
    for (const Race& r : races) {
        SCOPED_TRACE(r.whiteToMove);
        EXPECT_EQ(evaluateFen(r.whiteToMove).entry.staticEval + evaluateFen(r.blackToMove).entry.staticEval, r.sum);
    }
}

// With every piece on the board only the opening half counts, so a change in
// the opening half shows one for one in the evaluation.
struct OpeningDifference {
    const char* label;
    const char* fen;
    int32_t withRights;
    int32_t withoutRights;
    int32_t difference;  // eval with rights - eval without
};

int32_t evalWithRights(const std::string& fen, int32_t rights) {
    Position pos = load(fen);
    pos.castleRights = rights;  // set directly: a right the loader would drop for a moved king
    return evaluateFresh(pos).entry.staticEval;
}

TEST(Evaluate, CastlingRightsAndShelter) {
    const OpeningDifference cases[] = {
        // King g1, no g/h pawns (king-side shelter -990), intact queen side
        // (0): a queen-side right lifts the average from -990 to -495.
        {"queen-side right from g1", "rnbq1rk1/ppppbppp/5n2/8/8/5N2/PPPPBP2/RNBQ1RK1 w - - 0 1", WhiteQueenSide, 0,
         495},
        // King e1 with the rook on h1: without the king-side right the rook is
        // shut in; every shelter value is 0, so only the penalty differs.
        {"rook shut in on h1", "rnbqkbnr/pppppppp/8/8/8/5NB1/PPPPPPPP/RNBQK2R w K - 0 1", WhiteKingSide, 0, 400},
        {"rook shut in on a1", "rnbqkbnr/pppppppp/8/8/8/1NB5/PPPPPPPP/R2KQBNR w - - 0 1", WhiteQueenSide, 0, 400},
        // King e2 is off the back rank: no penalty without the right, and the
        // right only adds the better king-side shelter (-90 against -540).
        {"king off the back rank", "rnbqkbnr/pppppppp/8/8/8/5NB1/PPPPKPPP/RNBQ3R w - - 0 1", WhiteKingSide, 0, 225},
        // Black's penalty counts against black: seen from white to move the
        // evaluation rises without the right.
        {"black rook shut in on h8", "rnbqk2r/pppppppp/5nb1/8/8/8/PPPPPPPP/RNBQKBNR w k - 0 1", BlackKingSide, 0,
         -400},
    };
    for (const OpeningDifference& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(evalWithRights(c.fen, c.withRights) - evalWithRights(c.fen, c.withoutRights), c.difference);
    }
}

// The +30 for white is added before the side to move turns the score.
TEST(Evaluate, SideToMoveSign) {
    EXPECT_EQ(evaluateFen(StartFen).entry.staticEval, 30);
    EXPECT_EQ(evaluateFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1").entry.staticEval, -30);
    EXPECT_EQ(evaluateFen("rnbqkbnr/pppppppp/8/8/8/3Q4/PPP1PPPP/RNBQKBNR w KQkq - 0 1").entry.hasPieces, 16);
}

// Beyond a phase of 24 only the opening half counts: the weights are not
// pushed past the full opening set. Pawnless with the kings on e1 and e8 and
// no back-rank rooks, the shelter terms cancel, so the opening half is the
// piece-square sum plus the piece terms of both sides.
TEST(Evaluate, PhaseIsCappedAtTheFullSet) {
    const Position pos = load("qqq1k3/8/8/8/8/8/8/QQQQK3 w - - 0 1");
    Bitboard attackedBy[2] = {0, 0};
    const Bitboard kingZone[2] = {squareMasks[pos.kingSquare[White]].kingAttacks,
                                  squareMasks[pos.kingSquare[Black]].kingAttacks};
    int32_t opening = pos.openingScore;
    int32_t endgame = pos.endgameScore;
    for (Colour c = White; c <= Black; ++c) {
        const PieceScore score = evalPieces(pos, c, attackedBy, kingZone);
        opening += score.mobilityOpening + score.kingAttack;
        endgame += score.mobilityEndgame;
    }
    ASSERT_NE(opening, endgame) << "the halves must differ for the cap to show";
    EXPECT_EQ(evaluateFresh(pos).entry.staticEval, opening + 30);
}

TEST(EvalTestSupport, MirrorFen) {
    struct Case {
        const char* fen;
        const char* mirrored;
    };
    const Case cases[] = {
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
         "rnbqkbnr/pppp1ppp/8/4p3/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2"},
        {"r3k3/8/8/8/8/8/8/R3K2R w Kq - 0 1", "r3k2r/8/8/8/8/8/8/R3K3 b Qk - 0 1"},
        {"8/8/4k3/P7/8/8/8/7K b - - 0 1", "7k/8/8/8/p7/4K3/8/8 w - - 0 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mirrorFen(c.fen), c.mirrored);
        EXPECT_EQ(mirrorFen(c.mirrored), c.fen);
    }
}

bool noMatingMaterial(const Position& pos) {
    for (Colour c = White; c <= Black; ++c) {
        const int32_t minors = pos.pieceCount[makePiece(c, Knight)] + pos.pieceCount[makePiece(c, Bishop)];
        const int32_t majors = pos.pieceCount[makePiece(c, Rook)] + pos.pieceCount[makePiece(c, Queen)];
        if (minors > 1 || majors > 0 || pos.pieceCount[makePiece(c, Pawn)] > 0) return false;
    }
    return true;
}

// The colour mirror evaluates to the same blended score with the opposite
// sign; only the +30 for white, which does not mirror, stays. So the
// evaluation with white to move is 60 above the one with black to move,
// except where the material rule makes both 0.
TEST(Evaluate, ColourSymmetry) {
    std::vector<std::string> fens;
    for (const EvalCase& c : WholeEvaluations) fens.emplace_back(c.fen);
    const char* const more[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
        "rnbqkb1r/pp1p1ppp/4pn2/2pP4/2P5/8/PP2PPPP/RNBQKBNR w KQkq c6 0 4",
        "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq d3 0 3",
        "r3k2r/8/8/8/8/8/8/R3K2R b Qk - 0 1",
        RookPawnsFen,
        PromotionsFen,
        CheckAndPinFen,
        "6k1/8/8/8/8/8/8/3K3R w - - 0 1",
        "8/PPPPPPPP/8/2k5/8/8/8/K7 b - - 0 1",
        "2k5/8/8/8/8/8/8/4K2R b K - 0 1",
        "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1",
        "4k3/8/8/8/8/8/8/4KB2 w - - 0 1",
    };
    for (const char* fen : more) fens.emplace_back(fen);

    for (const std::string& fen : fens) {
        const std::string mirrored = mirrorFen(fen);
        SCOPED_TRACE(fen + "  /  " + mirrored);
        const Position pos = load(fen);
        const Evaluation a = evaluateFresh(pos);
        const Evaluation b = evaluateFen(mirrored);
        const Evaluation& whiteMoves = pos.sideToMove == White ? a : b;
        const Evaluation& blackMoves = pos.sideToMove == White ? b : a;
        if (noMatingMaterial(pos)) {
            EXPECT_EQ(whiteMoves.entry.staticEval, 0);
            EXPECT_EQ(blackMoves.entry.staticEval, 0);
        } else {
            EXPECT_EQ(whiteMoves.entry.staticEval - blackMoves.entry.staticEval, 60);
        }
        EXPECT_EQ(a.entry.inCheck, b.entry.inCheck);
        EXPECT_EQ(a.entry.hasPieces, b.entry.hasPieces);
        EXPECT_EQ(a.illegal, b.illegal);
    }
}

}  // namespace
}  // namespace quendrel

namespace quendrel {
namespace {

struct TakenApart {
    PlyEntry entry;
    EvalBreakdown terms;
    bool illegal;
};

TakenApart evaluateApart(const Position& pos) {
    clearPawnTable(testPawns);
    TakenApart t{};
    t.illegal = evaluate(pos, testPawns, t.entry, t.terms);
    return t;
}

// The score as the breakdown's own description rebuilds it.
int32_t scoreFromTerms(const EvalBreakdown& b, Colour sideToMove) {
    int32_t opening = 0;
    int32_t endgame = 0;
    for (int32_t t = 0; t < EvalTermCount; ++t) {
        opening += b.opening[t];
        endgame += b.endgame[t];
    }
    EXPECT_EQ(b.blended, (b.phase * opening + (MaxPhase - b.phase) * endgame) / MaxPhase);
    if (b.drawnMaterial) return 0;
    const int32_t whiteView = b.blended + b.whiteBonus;
    return sideToMove == White ? whiteView : -whiteView;
}

TEST(EvalBreakdown, TermsAddUpToTheScore) {
    for (const EvalCase& c : WholeEvaluations) {
        SCOPED_TRACE(c.fen);
        const Position pos = load(c.fen);
        const TakenApart t = evaluateApart(pos);
        EXPECT_EQ(t.entry.staticEval, c.staticEval);
        EXPECT_EQ(scoreFromTerms(t.terms, pos.sideToMove), c.staticEval);
        EXPECT_EQ(t.entry.inCheck, c.inCheck);
        EXPECT_EQ(t.entry.hasPieces, c.hasPieces);
        EXPECT_EQ(t.illegal, c.illegal);
    }
}

// Each term lands in its own row: the incremental sums and the pawn cache
// as they stand, and the piece terms with the values worked out for the
// piece tests (a knight on d6 and a rook on an open file, both bearing on
// the black king's zone).
TEST(EvalBreakdown, EachTermInItsRow) {
    for (const EvalCase& c : WholeEvaluations) {
        SCOPED_TRACE(c.fen);
        const Position pos = load(c.fen);
        const EvalBreakdown terms = evaluateApart(pos).terms;
        const PawnEntry pawns = computePawnEntry(pos);
        EXPECT_EQ(terms.opening[MaterialTerm], pos.openingScore);
        EXPECT_EQ(terms.endgame[MaterialTerm], pos.endgameScore);
        EXPECT_EQ(terms.opening[PawnStructureTerm], pawns.opening);
        EXPECT_EQ(terms.endgame[PawnStructureTerm], pawns.endgame);
        EXPECT_EQ(terms.endgame[KingAttackTerm], 0);
        EXPECT_EQ(terms.endgame[ShelterTerm], 0);
        EXPECT_EQ(terms.opening[PassedPawnTerm], 0);
    }
    struct PieceRows {
        const char* fen;
        int32_t piecesOpening;
        int32_t piecesEndgame;
        int32_t kingAttack;
    };
    const PieceRows cases[] = {
        {"4k3/8/3N4/8/8/8/8/4K3 w - - 0 1", 240, 312, 45},
        {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", 280 + 520, 260 + 140, 32},
        {"3rk3/8/8/8/8/8/8/4K3 b - - 0 1", -(280 + 520), -(260 + 140), -32},
    };
    for (const PieceRows& c : cases) {
        SCOPED_TRACE(c.fen);
        const EvalBreakdown terms = evaluateApart(load(c.fen)).terms;
        EXPECT_EQ(terms.opening[PiecesTerm], c.piecesOpening);
        EXPECT_EQ(terms.endgame[PiecesTerm], c.piecesEndgame);
        EXPECT_EQ(terms.opening[KingAttackTerm], c.kingAttack);
    }
}

// A change of one feature moves one row: a lost castling right that shuts
// the rook in is the shelter's, a pawn race won by the side to move is the
// passed pawns'.
TEST(EvalBreakdown, OneFeatureMovesOneRow) {
    struct Pair {
        Position with;
        Position without;
        EvalTerm term;
        bool openingHalf;
        int32_t difference;
    };
    Position rights = load("rnbqkbnr/pppppppp/8/8/8/5NB1/PPPPPPPP/RNBQK2R w K - 0 1");
    Position noRights = rights;
    noRights.castleRights = 0;  // set directly: the loader keeps the right
    const Pair pairs[] = {
        {rights, noRights, ShelterTerm, true, 400},
        {load("8/8/4k3/P7/8/8/8/7K w - - 0 1"), load("8/8/4k3/P7/8/8/8/7K b - - 0 1"), PassedPawnTerm, false, 7000},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(toFen(p.with));
        const EvalBreakdown a = evaluateApart(p.with).terms;
        const EvalBreakdown b = evaluateApart(p.without).terms;
        for (int32_t t = 0; t < EvalTermCount; ++t) {
            const int32_t openingChange = t == p.term && p.openingHalf ? p.difference : 0;
            const int32_t endgameChange = t == p.term && !p.openingHalf ? p.difference : 0;
            EXPECT_EQ(a.opening[t] - b.opening[t], openingChange) << "term " << t;
            EXPECT_EQ(a.endgame[t] - b.endgame[t], endgameChange) << "term " << t;
        }
    }
}

}  // namespace
}  // namespace quendrel
