#pragma once
// The UCI command loop.

#include <string>

#include "search/context.h"

namespace quendrel {

// Handles one command line. Returns false when the engine should exit.
bool handleCommand(EngineContext& ctx, const std::string& line);

// Reads and handles lines until "quit" or end of input.
void uciLoop(EngineContext& ctx);

}  // namespace quendrel
