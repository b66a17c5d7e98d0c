#pragma once
// Start-up: the time base, every precomputed table, the transposition table
// and the one EngineContext.

namespace quendrel {

void initTables();

// Builds everything and runs the command loop; returns the exit code.
int runEngine();

}  // namespace quendrel
