#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

#include "board/makemove.h"
#include "movegen/attacks.h"
#include "movegen/legal.h"
#include "movegen/perft.h"
#include "board/movetext.h"
#include "uci/tools.h"

namespace quendrel {

namespace {

// Far beyond anything that finishes; a larger number is a typo.
constexpr int32_t MaxPerftDepth = 20;
constexpr int BadInput = 2;
constexpr int DepthArgument = 2;
constexpr int FirstFenArgument = 3;

bool readDepth(std::string_view text, int32_t& depth) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, depth);
    return error == std::errc() && stop == end && depth >= 0 && depth <= MaxPerftDepth;
}

int refuse(const std::string& message) {
    std::fprintf(stderr, "perft: %s\n", message.c_str());
    return BadInput;
}

}  // namespace

// quendrel perft DEPTH [FEN fields...]: the leaf count below every legal
// root move, in legal-list order, then the total. A FEN that only makes sense
// as Chess960 (rook files in its castling field, or king and rooks away from
// the standard squares) is counted under Chess960 rules, castling written as
// the king taking its rook.
int runPerftTool(int argc, char** argv) {
    int32_t depth = 0;
    if (argc <= DepthArgument) return refuse("usage: quendrel perft DEPTH [FEN fields...]");
    if (!readDepth(argv[DepthArgument], depth)) {
        return refuse("depth must be a whole number from 0 to " + std::to_string(MaxPerftDepth) + ", not '" +
                      argv[DepthArgument] + "'");
    }

    std::string fen;
    for (int i = FirstFenArgument; i < argc; ++i) {
        if (!fen.empty()) fen += ' ';
        fen += argv[i];
    }
    static Position pos;
    if (fen.empty()) {
        setStartPosition(pos);
    } else if (const FenResult loaded = parseFen(pos, fen, needsChess960Rules(fen)); !loaded.ok) {
        return refuse("bad FEN: " + loaded.error);
    }
    if (canCaptureKing(pos)) return refuse("the side to move can capture the enemy king");

    uint64_t total = 1;
    if (depth > 0) {
        total = 0;
        Move legal[MaxMoves];
        const int32_t n = generateLegalMoves(pos, legal);
        for (int32_t i = 0; i < n; ++i) {
            UndoRecord undo;
            makeMove(pos, legal[i], undo);
            const uint64_t leaves = perft(pos, depth - 1);
            unmakeMove(pos, legal[i], undo);
            total += leaves;
            std::printf("%s: %" PRIu64 "\n", moveToText(legal[i]).c_str(), leaves);
        }
    }
    std::printf("\nNodes searched: %" PRIu64 "\n", total);
    return 0;
}

}  // namespace quendrel
