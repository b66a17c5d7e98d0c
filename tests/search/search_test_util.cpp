/*
 * Shared helpers that prepare a context, run a complete search with its output captured, and check
 * answers independently of the engine's search. A test loads a position with contextFor, then
 * either calls evaluateRoot before searching a node directly or lets searchWithInfo run the whole
 * root search. The mate oracle relies on move generation alone, so it can confirm what the search
 * claims.
 */
#include "search_test_util.h"

#include <sstream>

#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/legal.h"
#include "search/root.h"

namespace quendrel::testing {

std::unique_ptr<TestContext> contextFor(const std::string& fen) {
    auto ctx = std::make_unique<TestContext>();
    const FenResult loaded = parseFen(ctx->position, fen);
    // A bad FEN fails the test but does not stop it; the context is still returned.
    EXPECT_TRUE(loaded.ok) << fen << ": " << loaded.error;
    ctx->searchLimits.settings.silent = true;
    return ctx;
}

void evaluateRoot(Worker& ctx) {
    ctx.currentPly = ctx.plyStack;
    evaluate(ctx.position, ctx.pawns, ctx.plyStack[0]);
    ctx.plyStack[0].move = NoMove;
    ctx.searching = 1;
}

bool isLegalMove(Position& pos, Move m) {
    Move legal[MaxMoves];
    const int32_t n = generateLegalMoves(pos, legal);
    for (int32_t i = 0; i < n; ++i) {
        if (legal[i] == m) return true;
    }
    return false;
}

// Tries every line: some move of ours must leave each reply losing within one move fewer. A mate
// in fewer moves also counts, so an exact distance needs a second call with moves - 1 to fail.
bool forcesMate(Position& pos, int32_t moves) {
    if (moves <= 0) return false;
    Move ours[MaxMoves];
    const int32_t n = generateLegalMoves(pos, ours);
    for (int32_t i = 0; i < n; ++i) {
        UndoRecord undo;
        makeMove(pos, ours[i], undo);
        Move replies[MaxMoves];
        const int32_t r = generateLegalMoves(pos, replies);
        bool mates;
        if (r == 0) {
            // No replies means mate only if the king is attacked; stalemate does not count.
            mates = isInCheck(pos, pos.sideToMove);
        } else {
            // With replies left and no further move of ours, this try has failed.
            mates = moves > 1;
            for (int32_t j = 0; mates && j < r; ++j) {
                UndoRecord replyUndo;
                makeMove(pos, replies[j], replyUndo);
                mates = forcesMate(pos, moves - 1);
                unmakeMove(pos, replies[j], replyUndo);
            }
        }
        // Taken back before returning, so the position is restored on success too.
        unmakeMove(pos, ours[i], undo);
        if (mates) return true;
    }
    return false;
}

SearchOutput searchWithInfo(TestContext& ctx) {
    ctx.searchLimits.settings.silent = false;
    ::testing::internal::CaptureStdout();
    startTimer(ctx.time, *ctx.limits);
    const Move m = findBestMove(ctx);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ctx.searchLimits.settings.silent = true;
    SearchOutput result{m, {}};
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // This prefix also lets current-move lines through, but not progress lines, which begin
        // with "info nodes".
        if (line.rfind("info depth ", 0) == 0) result.infoLines.push_back(line);
    }
    return result;
}

std::string infoField(const std::string& line, const std::string& word) {
    std::istringstream words(line);
    for (std::string w; words >> w;) {
        if (w != word) continue;
        std::string value;
        words >> value;
        // A score is two words, so "score cp 34" yields "cp 34"; other fields yield just the next
        // word.
        if (word == "score") {
            std::string number;
            words >> number;
            value += " " + number;
        }
        return value;
    }
    return "";
}

}  // namespace quendrel::testing
