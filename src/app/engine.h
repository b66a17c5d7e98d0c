#pragma once
// Start-up: the time base, every precomputed table, the transposition table
// and the one Engine.

namespace quendrel {

// The time base and every read-only table, in dependency order.
void initTables();

// Builds everything and runs the command loop; returns the exit code.
int runEngine();

}  // namespace quendrel
