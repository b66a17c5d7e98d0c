/*
 * Runs the command-line tool named by argv[1], which must be present, once initTables has run; an
 * unknown name is reported on stderr and returns 2.
 */
#include "uci/tools.h"

#include <cstdio>
#include <string_view>

#include "uci/engine.h"

namespace quendrel {

int runTool(int argc, char** argv) {
    const std::string_view name = argv[1];
    initTables();
    if (name == "perft") return runPerftTool(argc, argv);
    if (name == "eval") return runEvalTool(argc, argv);
    if (name == "bench") return runBenchTool(argc, argv);
    std::fprintf(stderr, "unknown command '%s' (perft, eval, bench)\n", argv[1]);
    return 2;
}

}  // namespace quendrel
