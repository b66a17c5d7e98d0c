#include <cstdio>

#include "uci/tools.h"

namespace quendrel {

// Placeholder until the tool is built.
int runPerftTool(int, char**) {
    std::fprintf(stderr, "perft: not available yet\n");
    return 2;
}

}  // namespace quendrel
