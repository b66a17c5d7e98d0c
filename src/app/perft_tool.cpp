#include <cstdio>
#include <memory>
#include <string>

#include "app/tools.h"
#include "board/attacks.h"
#include "uci/diagnostics.h"

namespace quendrel {

namespace {

constexpr int BadInput = 2;
constexpr int DepthArgument = 2;
constexpr int FirstFenArgument = 3;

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
    if (argc <= DepthArgument) return refuse("usage: quendrel perft DEPTH [FEN fields...]");
    const auto depth = readPerftDepth(argv[DepthArgument]);
    if (!depth) return refuse(badPerftDepthMessage(argv[DepthArgument]));

    std::string fen;
    for (int i = FirstFenArgument; i < argc; ++i) {
        if (!fen.empty()) fen += ' ';
        fen += argv[i];
    }
    // The tool's position, large enough to be kept off the stack.
    const auto pos = std::make_unique<Position>();
    if (fen.empty()) {
        setStartPosition(*pos);
    } else if (const FenResult loaded = parseFen(*pos, fen, needsChess960Rules(fen, *pos)); !loaded.ok) {
        return refuse("bad FEN: " + loaded.error);
    }
    if (canCaptureKing(*pos)) return refuse("the side to move can capture the enemy king");

    writePerftDivide(*pos, *depth);
    return 0;
}

}  // namespace quendrel
