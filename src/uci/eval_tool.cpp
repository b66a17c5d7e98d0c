#include <cstdio>

#include "uci/tools.h"

namespace quendrel {

// Placeholder until the tool is built.
int runEvalTool(int, char**) {
    std::fprintf(stderr, "eval: not available yet\n");
    return 2;
}

}  // namespace quendrel
