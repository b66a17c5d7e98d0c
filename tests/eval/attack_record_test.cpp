// The attack record an evaluation leaves behind is read three ways: by the
// next ply's evaluation (sets taken over where the move left a piece
// alone), by the move generators at the same node, and by the exchange
// test's shortcut. Each must give exactly what computing afresh gives, so
// these walk small trees full of castling, en passant and promotions and
// compare every node both ways.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "eval/pieces.h"
#include "eval_support.h"
#include "movegen/checks.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "test_positions.h"

namespace quendrel {
namespace {

using evaltest::load;
using evaltest::testPawns;

struct PieceTermsOf {
    PieceScore scores[2];
    Bitboard attackedBy[2];
    PieceAttackRecord record;
};

PieceTermsOf pieceTerms(const Position& pos, const PieceAttackRecord* reference) {
    PieceTermsOf t;
    t.attackedBy[White] = 0;
    t.attackedBy[Black] = 0;
    const Bitboard kingZone[2] = {squareMasks[pos.kingSquare[White]].kingAttacks,
                                  squareMasks[pos.kingSquare[Black]].kingAttacks};
    evalPieces(pos, t.attackedBy, kingZone, t.scores, t.record, reference);
    return t;
}

// The terms and every recorded set and count of a reference-built record
// against the fresh ones.
void expectSameTerms(const PieceTermsOf& fresh, const PieceTermsOf& taken, const Position& pos,
                     const std::string& where) {
    for (Colour c = White; c <= Black; ++c) {
        EXPECT_EQ(taken.scores[c].mobilityOpening, fresh.scores[c].mobilityOpening) << where;
        EXPECT_EQ(taken.scores[c].mobilityEndgame, fresh.scores[c].mobilityEndgame) << where;
        EXPECT_EQ(taken.scores[c].kingAttack, fresh.scores[c].kingAttack) << where;
        EXPECT_EQ(taken.attackedBy[c], fresh.attackedBy[c]) << where;
    }
    const Bitboard pieceSquares = pos.byType[Knight] | pos.byType[Bishop] | pos.byType[Rook] | pos.byType[Queen];
    for (Bitboard b = pieceSquares; b; b &= b - 1) {
        const Square s = __builtin_ctzll(b);
        EXPECT_EQ(taken.record.attacks[s], fresh.record.attacks[s]) << where << " square " << s;
        EXPECT_EQ(taken.record.mobility[s], fresh.record.mobility[s]) << where << " square " << s;
    }
}

bool sameList(const ScoredMove* a, int32_t n, const ScoredMove* b, int32_t m) {
    if (n != m) return false;
    for (int32_t i = 0; i < n; ++i) {
        if (a[i].move != b[i].move || a[i].score != b[i].score) return false;
    }
    return true;
}

// At a node the evaluation has just filled `entry` for: the generators give
// the same lists from its sets, and a capture the shortcut calls safe does
// not lose by the exchange.
void checkNodeReaders(const Position& pos, const PlyEntry& entry, const std::string& where) {
    const Bitboard* known = attacksIfCurrent(entry.pieceAttacks, pos);
    const Bitboard* maps = attackMapsIfCurrent(entry.pieceAttacks, pos);
    ASSERT_NE(known, nullptr) << where;
    ASSERT_NE(maps, nullptr) << where;
    const Colour us = pos.sideToMove;
    static ScoredMove a[2 * MaxMoves];
    static ScoredMove b[2 * MaxMoves];
    const Bitboard enemies = pos.byColour[us ^ 1];
    const Bitboard someEnemies = enemies & ~pos.byType[Pawn];  // as when delta pruning drops the pawns
    for (const Bitboard targets : {enemies, someEnemies}) {
        const int32_t n = generateCaptures(pos, a, targets);
        const int32_t m = generateCaptures(pos, b, targets, known, maps[us]);
        EXPECT_TRUE(sameList(a, n, b, m)) << where << " captures";
    }
    EXPECT_TRUE(sameList(a, generateQuiets(pos, a), b, generateQuiets(pos, b, known)))
        << where << " quiet moves";
    const Bitboard checkTargets = ~occupancy(pos);
    EXPECT_TRUE(sameList(a, generateChecks(pos, a, checkTargets), b,
                         generateChecks(pos, b, checkTargets, known)))
        << where << " checks";

    const int32_t n = generateCaptures(pos, a, enemies);
    for (int32_t i = 0; i < n; ++i) {
        const Square from = moveFrom(a[i].move);
        const Square to = moveTo(a[i].move);
        if (moveKind(a[i].move) == Promotion) continue;
        if (captureCannotLose(pos, from, to, maps[us ^ 1])) {
            EXPECT_GE(staticExchange(pos, from, to), 0) << where << " capture " << from << "-" << to;
        }
        EXPECT_EQ(exchangeLoses(pos, from, to, maps[us ^ 1]), staticExchange(pos, from, to) < 0) << where;
    }
}

// Every node to `depth` plies: each child's piece terms from the parent's
// record, from the previous sibling's (stale: two moves apart) and from the
// grandparent's must equal the fresh ones, and so must the whole
// evaluation taken from the parent's entry.
void walk(Position& pos, const PlyEntry& parent, const PlyEntry* grandparent, int32_t depth, const std::string& line) {
    checkNodeReaders(pos, parent, line);
    if (depth == 0) return;
    Move moves[MaxMoves];
    const int32_t n = generateLegalMoves(pos, moves);
    PlyEntry previous{};
    bool havePrevious = false;
    for (int32_t i = 0; i < n; ++i) {
        UndoRecord undo;
        ASSERT_TRUE(makeMove(pos, moves[i], undo));
        const std::string where = line + " " + std::to_string(moves[i]);
        const PieceTermsOf fresh = pieceTerms(pos, nullptr);
        expectSameTerms(fresh, pieceTerms(pos, &parent.pieceAttacks), pos, where + " (parent)");
        if (havePrevious) expectSameTerms(fresh, pieceTerms(pos, &previous.pieceAttacks), pos, where + " (sibling)");
        if (grandparent) expectSameTerms(fresh, pieceTerms(pos, &grandparent->pieceAttacks), pos, where + " (grandparent)");
        EXPECT_EQ(attacksIfCurrent(parent.pieceAttacks, pos), nullptr) << where << ": a move changes the placement";

        PlyEntry plain{};
        PlyEntry taken{};
        const bool illegalPlain = evaluate(pos, testPawns, plain);
        const bool illegalTaken = evaluate(pos, testPawns, taken, parent);
        EXPECT_EQ(illegalTaken, illegalPlain) << where;
        EXPECT_EQ(taken.staticEval, plain.staticEval) << where;
        EXPECT_EQ(taken.inCheck, plain.inCheck) << where;
        EXPECT_EQ(taken.hasPieces, plain.hasPieces) << where;

        walk(pos, taken, &parent, depth - 1, where);
        unmakeMove(pos, moves[i], undo);
        previous = taken;
        havePrevious = true;
    }
}

TEST(AttackRecord, EveryReaderAgreesWithComputingAfresh) {
    const char* const fens[] = {KiwipeteFen,    PromotionsFen,     RookPawnsFen,     CheckAndPinFen,
                                EnPassantD6Fen, CastlingWhiteFen,  CastlingBlackFen, SymmetricMiddlegameFen};
    for (const char* fen : fens) {
        Position pos = load(fen);
        PlyEntry root{};
        evaluate(pos, testPawns, root);
        walk(pos, root, nullptr, 2, fen);
    }
}

TEST(AttackRecord, ANeverFilledRecordOffersNothing) {
    const Position pos = load(KiwipeteFen);
    PieceAttackRecord empty;  // as a ply entry holds it before its first evaluation
    EXPECT_EQ(attacksIfCurrent(empty, pos), nullptr);
    EXPECT_EQ(attackMapsIfCurrent(empty, pos), nullptr);
    expectSameTerms(pieceTerms(pos, nullptr), pieceTerms(pos, &empty), pos, "empty reference");
}

}  // namespace
}  // namespace quendrel
