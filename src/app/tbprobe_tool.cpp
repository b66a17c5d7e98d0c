// "quendrel tbprobe FOLDERS [FEN fields...]": what the Syzygy tables in
// FOLDERS say about a FEN, as the console command "tb" prints it; without
// a FEN, FEN lines on standard input answered in a probe file's own form.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/tools.h"
#include "tablebase/probe.h"
#include "tablebase/settings.h"
#include "uci/tablebase_tool.h"

namespace quendrel {

namespace {

constexpr int BadInput = 2;
constexpr int FoldersArgument = 2;
constexpr int FirstFenArgument = 3;

// Without a FEN: FEN lines on standard input (anything after a ';' is
// ignored), each answered "FEN;wdl W;dtz D", the format of a probe file, or
// "FEN;error ..." when the tables do not hold it.
int probeLines(tb::Registry& tables, Position& pos, const char* folders) {
    tb::registerTables(tables, folders,
                       [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); });
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string fen = line.substr(0, line.find_first_of(";\r"));
        if (fen.find_first_not_of(" \t") == std::string::npos) continue;
        int32_t wdl, dtz, dtzWdl;
        if (!parseFen(pos, fen, needsChess960Rules(fen, pos)).ok) {
            std::printf("%s;error not a position\n", fen.c_str());
        } else if (!tb::probeWdl(tables, pos, wdl)) {
            std::printf("%s;error not in the tables\n", fen.c_str());
        } else if (!tb::probeDtz(tables, pos, dtz, dtzWdl)) {
            std::printf("%s;wdl %d;error no DTZ\n", fen.c_str(), wdl);
        } else {
            std::printf("%s;wdl %d;dtz %d\n", fen.c_str(), wdl, dtz);
        }
    }
    return 0;
}

}  // namespace

int runTablebaseTool(int argc, char** argv) {
    if (argc <= FoldersArgument) {
        std::fprintf(stderr, "usage: quendrel tbprobe SYZYGY-FOLDERS [FEN fields...]\n");
        return BadInput;
    }
    // The tool's own tables and position (large: kept off the stack), given
    // back when it returns.
    const auto tables = std::make_unique<tb::Tablebases>();
    const auto pos = std::make_unique<Position>();
    if (argc == FirstFenArgument) return probeLines(tables->registry, *pos, argv[FoldersArgument]);
    std::string fen;
    for (int i = FirstFenArgument; i < argc; ++i) {
        if (!fen.empty()) fen += ' ';
        fen += argv[i];
    }
    const FenResult loaded = parseFen(*pos, fen, needsChess960Rules(fen, *pos));
    if (!loaded.ok) {
        std::fprintf(stderr, "tbprobe: %s\n", loaded.error.c_str());
        return BadInput;
    }
    tb::setTablePath(*tables, argv[FoldersArgument]);
    showTablebase(*tables, *pos);
    return 0;
}

}  // namespace quendrel
