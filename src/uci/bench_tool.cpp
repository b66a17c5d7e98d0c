#include <cstdio>

#include "uci/tools.h"

namespace quendrel {

// Placeholder until the tool is built.
int runBenchTool(int, char**) {
    std::fprintf(stderr, "bench: not available yet\n");
    return 2;
}

}  // namespace quendrel
