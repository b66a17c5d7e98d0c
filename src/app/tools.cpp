#include "app/tools.h"

#include <cstdio>
#include <string_view>

#include "app/engine.h"
#include "core/version.h"

namespace quendrel {

// Picks a command-line tool by argv[1], which the caller must supply, and hands it the unshifted
// argc and argv.
int runTool(int argc, char** argv) {
    const std::string_view name = argv[1];
    if (name == "--version" || name == "version") {
        std::printf("%s\n", versionLine().c_str());
        return 0;
    }
    // Version requests have returned by now and skip this work; an unknown name still goes through
    // it before failing with 2.
    initTables();
    if (name == "perft") return runPerftTool(argc, argv);
    if (name == "eval") return runEvalTool(argc, argv);
    if (name == "bench") return runBenchTool(argc, argv);
    if (name == "tbprobe") return runTablebaseTool(argc, argv);
    std::fprintf(stderr, "unknown command '%s' (perft, eval, bench, tbprobe, version)\n", argv[1]);
    return 2;
}

}  // namespace quendrel
