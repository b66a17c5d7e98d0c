// The console commands "d", "eval" and "go perft" through the built program
// over pipes, as a user at a terminal or a GUI's console window sends them.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "eval/evaluate.h"
#include "movegen/perft.h"
#include "protocol_fixture.h"

namespace quendrel::tooling {
namespace {

class Console : public Protocol {
protected:
    void SetUp() override {
        Protocol::SetUp();
        ensureEngineTables();
    }

    // Every line the command writes, up to the readyok of a following isready.
    std::vector<std::string> answer(const std::string& line) {
        engine.send(line);
        return linesBeforeReady();
    }

    // Every line a perft writes, up to its total. A perft reads "isready"
    // while it counts, so its end is its last line, not a readyok.
    std::vector<std::string> perftAnswer(const std::string& line) {
        engine.send(line);
        std::vector<std::string> seen;
        EXPECT_TRUE(engine.waitFor("Nodes searched: ", AnswerMs, &seen)) << line;
        EXPECT_TRUE(linesBeforeReady().empty()) << "after the total of " << line;
        return seen;
    }

    // The value of the line of "d" that starts with prefix ("Fen: " ...).
    std::string boardField(const std::string& prefix) {
        for (const std::string& line : answer("d"))
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        ADD_FAILURE() << "no " << prefix << "line";
        return "";
    }
};

Position loaded(const std::string& fen) {
    Position pos{};
    EXPECT_TRUE(parseFen(pos, fen).ok) << fen;
    return pos;
}

std::string hexKey(const Position& pos) {
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIX64, pos.hashKey);
    return text;
}

TEST_F(Console, BoardDiagram) {
    engine.send("position startpos moves e2e4 e7e5 g1f3");
    const std::vector<std::string> expected = {
        "",
        " +---+---+---+---+---+---+---+---+",
        " | r | n | b | q | k | b | n | r | 8",
        " +---+---+---+---+---+---+---+---+",
        " | p | p | p | p |   | p | p | p | 7",
        " +---+---+---+---+---+---+---+---+",
        " |   |   |   |   |   |   |   |   | 6",
        " +---+---+---+---+---+---+---+---+",
        " |   |   |   |   | p |   |   |   | 5",
        " +---+---+---+---+---+---+---+---+",
        " |   |   |   |   | P |   |   |   | 4",
        " +---+---+---+---+---+---+---+---+",
        " |   |   |   |   |   | N |   |   | 3",
        " +---+---+---+---+---+---+---+---+",
        " | P | P | P | P |   | P | P | P | 2",
        " +---+---+---+---+---+---+---+---+",
        " | R | N | B | Q | K | B |   | R | 1",
        " +---+---+---+---+---+---+---+---+",
        "   a   b   c   d   e   f   g   h",
        "",
        "Fen: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 1",
        "Key: " + hexKey(loaded("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 0 1")),
        "Checkers:",
    };
    EXPECT_EQ(answer("d"), expected);
}

TEST_F(Console, BoardFieldsAndCheckers) {
    struct Case {
        const char* fen;
        const char* checkers;
    };
    const Case cases[] = {
        {KiwipeteFen, ""},
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", " e2"},
        {"4k3/8/8/8/8/5n2/4r3/4K3 w - - 0 1", " e2 f3"},               // double check
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 0 1", " h4"},  // fool's mate
        {EnPassantD6Fen, ""},                                          // en-passant square kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        engine.send(std::string("position fen ") + c.fen);
        EXPECT_EQ(boardField("Fen: "), c.fen);
        EXPECT_EQ(boardField("Key: "), hexKey(loaded(c.fen)));
        EXPECT_EQ(boardField("Checkers:"), c.checkers);
    }
}

// A refused line keeps the position before it, and "d" shows that one.
TEST_F(Console, BoardAfterARefusedPosition) {
    const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    engine.send("position startpos moves e2e4");
    for (const char* line : {"position fen garbage", "position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "position",
                             "position startrek"}) {
        SCOPED_TRACE(line);
        answer(line);
        EXPECT_EQ(boardField("Fen: "), afterE4);
    }
    // A refused move keeps the moves before it.
    answer("position startpos moves e2e4 e7e5 e1e3 a7a6");
    EXPECT_EQ(boardField("Fen: "), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 1");
}

// Parses "+1.234" or "-0.50" into thousandths of a pawn.
int32_t parsePawns(const std::string& text) {
    const size_t point = text.find('.');
    const std::string fraction = (text.substr(point + 1) + "000").substr(0, 3);
    const int32_t magnitude = std::abs(std::stoi(text.substr(0, point))) * 1000 + std::stoi(fraction);
    return text[0] == '-' ? -magnitude : magnitude;
}

// The two numbers of a table row " Name | +0.000 | +0.000".
std::pair<int32_t, int32_t> rowValues(const std::string& row) {
    const size_t first = row.find('|');
    const size_t second = row.find('|', first + 1);
    return {parsePawns(row.substr(row.find_first_not_of(' ', first + 1), second - first - 1)),
            parsePawns(row.substr(row.find_first_not_of(' ', second + 1)))};
}

// The table's rows add up to its total, and the final line is the score the
// search uses, turned to white's view and rounded to the centipawn.
TEST_F(Console, EvaluationTableAddsUpToTheSearchScore) {
    const char* fens[] = {
        StartFen,
        KiwipeteFen,
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
        "2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/P4PPP/R2QR1K1 b - - 0 14",
        "8/8/4k3/P7/8/8/8/7K w - - 0 1",
        "6k1/5ppp/8/8/8/8/1p3PPP/6K1 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K1N1 b - - 0 1",  // drawn material: 0 whatever the terms
        "4k3/4q3/8/8/8/8/8/4K3 w - - 0 1",  // in check
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        engine.send(std::string("position fen ") + fen);
        const std::vector<std::string> lines = answer("eval");
        ASSERT_FALSE(lines.empty());

        int32_t opening = 0;
        int32_t endgame = 0;
        int32_t rows = 0;
        bool totalSeen = false;
        for (const std::string& line : lines) {
            if (line.find('|') == std::string::npos || line.find("Opening") != std::string::npos) continue;
            const auto [o, e] = rowValues(line);
            if (line.rfind(" Total ", 0) == 0) {
                EXPECT_EQ(o, opening);
                EXPECT_EQ(e, endgame);
                totalSeen = true;
            } else {
                opening += o;
                endgame += e;
                ++rows;
            }
        }
        EXPECT_EQ(rows, EvalTermCount);
        EXPECT_TRUE(totalSeen);

        const Position pos = loaded(fen);
        PlyEntry entry{};
        const auto pawns = std::make_unique<PawnTable>();
        evaluate(pos, *pawns, entry);
        const int32_t whiteView = pos.sideToMove == White ? entry.staticEval : -entry.staticEval;
        const std::string& last = lines.back();
        const std::string prefix = "Final evaluation: ";
        ASSERT_EQ(last.rfind(prefix, 0), 0u) << last;
        EXPECT_EQ(last.substr(last.size() - std::string(" (white side)").size()), " (white side)");
        const int32_t shown = parsePawns(last.substr(prefix.size(), last.find(' ', prefix.size()) - prefix.size()));
        const int32_t centipawns = (std::abs(whiteView) + 5) / 10 * (whiteView < 0 ? -1 : 1);
        EXPECT_EQ(shown, centipawns * 10) << last;
    }
}

// The divide lines follow the legal-list order with each move's own count,
// then a blank line and the total; no search runs, so no bestmove.
TEST_F(Console, PerftDivide) {
    struct Case {
        const char* fen;
        int32_t depth;
        uint64_t total;
    };
    const Case cases[] = {
        {StartFen, 3, 8902},
        {KiwipeteFen, 2, 2039},
        {"r3k3/1P6/8/8/8/8/8/7K w - - 0 1", 2, 94},  // promotions written in lower case
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 0 1", 1, 0},  // mated: no moves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        engine.send(std::string("position fen ") + c.fen);
        const std::vector<std::string> lines = perftAnswer("go perft " + std::to_string(c.depth));

        Position pos = loaded(c.fen);
        std::vector<std::string> expected;
        Move legal[MaxMoves];
        const int32_t n = generateLegalMoves(pos, legal);
        uint64_t total = 0;
        for (int32_t i = 0; i < n; ++i) {
            UndoRecord undo;
            makeMove(pos, legal[i], undo);
            const uint64_t leaves = perft(pos, c.depth - 1);
            unmakeMove(pos, legal[i], undo);
            total += leaves;
            expected.push_back(moveToText(legal[i]) + ": " + std::to_string(leaves));
        }
        EXPECT_EQ(total, c.total);
        expected.push_back("");
        expected.push_back("Nodes searched: " + std::to_string(total));
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(Console, PerftLeavesThePositionAsItWas) {
    engine.send(std::string("position fen ") + KiwipeteFen);
    perftAnswer("go perft 3");
    EXPECT_EQ(boardField("Fen: "), KiwipeteFen);
    EXPECT_EQ(boardField("Key: "), hexKey(loaded(KiwipeteFen)));
    // And a search still plays from it.
    const std::string move = search("", "go depth 3");
    EXPECT_TRUE(legalAfter(KiwipeteFen, {}, move)) << move;
}

TEST_F(Console, PerftDepthZeroCountsTheRoot) {
    engine.send("position startpos");
    EXPECT_EQ(perftAnswer("go perft 0"), (std::vector<std::string>{"", "Nodes searched: 1"}));
}

// A depth that is no whole number from 0 to 20 gets one info string and
// nothing else: no count, no search, no bestmove.
TEST_F(Console, BadPerftDepth) {
    engine.send("position startpos");
    for (const char* line : {"go perft x", "go perft -1", "go perft 21", "go perft 2x", "go perft +2",
                             "go perft 99999999999", "go perft"}) {
        SCOPED_TRACE(line);
        const std::vector<std::string> lines = answer(line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("info string ", 0), 0u) << lines[0];
    }
    EXPECT_EQ(perftAnswer("go perft 1").back(), "Nodes searched: 20");
}

}  // namespace
}  // namespace quendrel::tooling
