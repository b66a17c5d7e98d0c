// "quendrel eval": reads FEN lines on standard input and prints, for each,
// "<staticEval> <inCheck> <hasPieces> <illegal>". A position whose side to
// move attacks the other king is evaluated like any other (illegal = 1); a
// FEN the loader rejects gives a line "error: <reason>". Blank lines are
// skipped.

#include <cstdio>
#include <memory>
#include <iostream>
#include <string>
#include <string_view>

#include "app/tools.h"
#include "board/position.h"
#include "eval/evaluate.h"

namespace quendrel {

namespace {

std::string_view trimmed(std::string_view line) {
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

}  // namespace

int runEvalTool(int, char**) {
    Position pos{};
    auto pawns = std::make_unique<PawnTable>();
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string_view fen = trimmed(line);
        if (fen.empty()) continue;
        // A Chess960 position keeps the castling rights its FEN gives it.
        const FenResult loaded = parseFen(pos, fen, needsChess960Rules(fen, pos));
        if (!loaded.ok) {
            std::printf("error: %s\n", loaded.error.c_str());
            continue;
        }
        PlyEntry entry{};
        const bool illegal = evaluate(pos, *pawns, entry);
        std::printf("%d %d %d %d\n", entry.staticEval, entry.inCheck, entry.hasPieces, illegal ? 1 : 0);
    }
    return 0;
}

}  // namespace quendrel
