/*
 * Prints the answers to the diagnostic commands: perft counts per root move, a board diagram and a
 * breakdown of the evaluation. A perft request goes through goPerft, which checks the depth before
 * writePerftDivide plays moves on the caller's position and takes them back. The board and
 * evaluation views only read the position. Scores are shown exactly in the table, where rows must
 * add up, and rounded in the final line.
 */
#include "uci/diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "board/attacks.h"
#include "board/makemove.h"
#include "core/bits.h"
#include "core/output.h"
#include "eval/evaluate.h"
#include "movegen/legal.h"
#include "movegen/movetext.h"
#include "movegen/perft.h"

namespace quendrel {

namespace {

// Scores count tenths of a centipawn.
constexpr int32_t UnitsPerPawn = 1000;

// Indexed like the opening and endgame arrays of EvalBreakdown, so the order must follow the terms
// there. A term added without a name would leave a null pointer for the row's formatting.
constexpr const char* TermNames[EvalTermCount] = {
    "Material and placement", "Pawn structure", "Pieces and mobility", "King attack", "King shelter", "Passed pawns",
};

constexpr const char* DiagramRule = " +---+---+---+---+---+---+---+---+";
constexpr const char* DiagramFiles = "   a   b   c   d   e   f   g   h";
// The column widths match those tableRow writes: 24 characters before the first bar, then 10
// between the bars.
constexpr const char* TableRule = "------------------------+----------+----------";

// Score units as pawns with every decimal, so the table's rows add up to
// its totals exactly.
std::string exactPawns(int32_t units) {
    // The sign is written separately because the division would lose it below one pawn: -250
    // becomes -0.250.
    const int32_t magnitude = std::abs(units);
    char text[32];
    std::snprintf(text, sizeof text, "%c%d.%03d", units < 0 ? '-' : '+', magnitude / UnitsPerPawn,
                  magnitude % UnitsPerPawn);
    return text;
}

// Score units as pawns to the centipawn, rounded half away from zero.
std::string roundedPawns(int32_t units) {
    // Half a centipawn is added to the magnitude, not to the signed value, so both signs round
    // alike: at ten units per centipawn, 15 gives +0.02 and -15 gives -0.02.
    const int32_t centipawns = (std::abs(units) + ScoreUnitsPerCentipawn / 2) / ScoreUnitsPerCentipawn;
    const int32_t centipawnsPerPawn = UnitsPerPawn / ScoreUnitsPerCentipawn;
    char text[32];
    // A negative score that rounds to zero is shown as +0.00, never -0.00.
    std::snprintf(text, sizeof text, "%c%d.%02d", units < 0 && centipawns > 0 ? '-' : '+',
                  centipawns / centipawnsPerPawn, centipawns % centipawnsPerPawn);
    return text;
}

std::string tableRow(const char* name, int32_t opening, int32_t endgame) {
    char text[96];
    std::snprintf(text, sizeof text, " %-22s | %8s | %8s", name, exactPawns(opening).c_str(),
                  exactPawns(endgame).c_str());
    return text;
}

std::string squareList(Bitboard squares) {
    std::string text;
    // A space goes before each square, so the list can follow a label directly, and an empty set
    // adds nothing.
    for (Bitboard b = squares; b; b = clearLowest(b)) {
        text += ' ';
        text += squareToText(lowestSquare(b));
    }
    return text;
}

}  // namespace

std::optional<int32_t> readPerftDepth(std::string_view text) {
    int32_t depth = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, depth);
    // The whole word must be the number: "5x" stops before the end, and an empty word or an
    // overflowing number sets the error.
    if (error != std::errc() || stop != end || depth < 0 || depth > MaxPerftDepth) return std::nullopt;
    return depth;
}

std::string badPerftDepthMessage(std::string_view text) {
    return "depth must be a whole number from 0 to " + std::to_string(MaxPerftDepth) + ", not '" +
           std::string(text) + "'";
}

void writePerftDivide(Position& pos, int32_t depth, PerftPoll poll, void* owner) {
    PerftInterrupt interrupt;
    interrupt.poll = poll;
    interrupt.owner = owner;
    // At depth 0 the position itself is the one leaf, so the total is 1 and no moves are listed.
    uint64_t total = 1;
    if (depth > 0) {
        total = 0;
        Move legal[MaxMoves];
        const int32_t n = generateLegalMoves(pos, legal);
        for (int32_t i = 0; i < n && !interrupt.stopped; ++i) {
            UndoRecord undo;
            makeMove(pos, legal[i], undo);
            // Without a poll function the plain perft runs and stopped stays false, so the count
            // always completes.
            const uint64_t leaves = poll != nullptr ? perft(pos, depth - 1, interrupt) : perft(pos, depth - 1);
            // The move is taken back even after an interrupt, which leaves the caller's position
            // as it was.
            unmakeMove(pos, legal[i], undo);
            total += leaves;
            // An interrupted move still adds its leaves to the total, which is marked as partial
            // below, but gets no line of its own because its count is incomplete.
            if (!interrupt.stopped) sendLine(moveToText(legal[i]) + ": " + std::to_string(leaves));
        }
    }
    sendLine("");
    sendLine("Nodes searched: " + std::to_string(total) + (interrupt.stopped ? std::string(PartialCountMark) : ""));
}

void showBoard(const Position& pos) {
    // The diagram takes its letters from the FEN's board field.
    const std::string fen = toFen(pos);
    sendLine("");
    sendLine(DiagramRule);
    std::string row = " |";
    int32_t rank = 8;
    for (const char c : fen.substr(0, fen.find(' '))) {
        if (c == '/') continue;
        // A digit in the FEN stands for that many empty squares, each drawn as a cell of four
        // characters, as wide as a piece's cell.
        if (c >= '1' && c <= '8') {
            for (int32_t i = 0; i < c - '0'; ++i) row += "   |";
        } else {
            row += ' ';
            row += c;
            row += " |";
        }
        // A row is complete when it is as wide as the rule: 2 characters and 8 cells of 4 make 34.
        // This is why the slashes can be skipped above.
        if (row.size() == std::string_view(DiagramRule).size()) {
            sendLine(row + " " + std::to_string(rank--));
            sendLine(DiagramRule);
            row = " |";
        }
    }
    sendLine(DiagramFiles);
    sendLine("");
    sendLine("Fen: " + fen);
    char key[32];
    std::snprintf(key, sizeof key, "%016" PRIX64, pos.hashKey);
    sendLine(std::string("Key: ") + key);
    const Colour us = pos.sideToMove;
    // The mask keeps only the opponent's men among the attackers of the king of the side to move.
    sendLine("Checkers:" + squareList(attackersTo(pos, pos.kingSquare[us]) & pos.byColour[us ^ 1]));
}

void showEvaluation(const Position& pos) {
    PlyEntry entry{};
    EvalBreakdown terms{};
    const auto pawns = std::make_unique<PawnTable>();  // a cold cache: the terms as computed
    // Fills both terms and entry.staticEval, so it must run before anything below reads them.
    evaluate(pos, *pawns, entry, terms);

    int32_t opening = 0;
    int32_t endgame = 0;
    sendLine("");
    sendLine("Values in pawns from white's view; the search counts tenths of a centipawn.");
    sendLine("");
    sendLine(" Term                   |  Opening |  Endgame");
    sendLine(TableRule);
    for (int32_t t = 0; t < EvalTermCount; ++t) {
        sendLine(tableRow(TermNames[t], terms.opening[t], terms.endgame[t]));
        opening += terms.opening[t];
        endgame += terms.endgame[t];
    }
    sendLine(TableRule);
    sendLine(tableRow("Total", opening, endgame));
    sendLine("");

    // The static evaluation is from the side to move, so it is negated for black: 300 units with
    // black to move end as -0.30 for white.
    const int32_t whiteView = pos.sideToMove == White ? entry.staticEval : -entry.staticEval;
    // The two weights add up to MaxPhase: a full phase counts only the opening column, phase 0
    // only the endgame column.
    sendLine("Phase: " + std::to_string(terms.phase) + " of " + std::to_string(MaxPhase) + " (opening weight " +
             std::to_string(terms.phase) + "/" + std::to_string(MaxPhase) + ", endgame weight " +
             std::to_string(MaxPhase - terms.phase) + "/" + std::to_string(MaxPhase) + ")");
    sendLine("Blend: " + exactPawns(terms.blended));
    sendLine("White bonus: " + exactPawns(terms.whiteBonus));
    if (terms.drawnMaterial) sendLine("Drawn material: neither side can mate, so the score is 0");
    sendLine(std::string("Side to move: ") + (pos.sideToMove == White ? "white" : "black") + ", which sees " +
             exactPawns(entry.staticEval));
    sendLine("");
    sendLine("Final evaluation: " + roundedPawns(whiteView) + " (white side)");
}

bool isPerftCommand(const std::vector<std::string>& tokens) {
    // The word may stand anywhere among the tokens, not just right after "go".
    return std::find(tokens.begin(), tokens.end(), "perft") != tokens.end();
}

void goPerft(Position& pos, const std::vector<std::string>& tokens, PerftPoll poll, void* owner) {
    // Only the word after the first "perft" is read as the depth; other tokens are ignored. A
    // missing or unusable depth gives a message and no search.
    const auto word = std::find(tokens.begin(), tokens.end(), "perft");
    if (word == tokens.end()) return;
    if (word + 1 == tokens.end()) {
        sendInfo("go perft needs a depth from 0 to " + std::to_string(MaxPerftDepth));
    } else if (const auto depth = readPerftDepth(*(word + 1))) {
        writePerftDivide(pos, *depth, poll, owner);
    } else {
        sendInfo("perft " + badPerftDepthMessage(*(word + 1)));
    }
}

}  // namespace quendrel
