#pragma once
// "tb": what the endgame tables say about the current position: its WDL
// result and DTZ, then every legal move's result and DTZ (counted from the
// position), best first. "quendrel tbprobe" (src/app) prints the same for a
// FEN from the command line.

#include "board/position.h"
#include "tablebase/settings.h"

namespace quendrel {

void showTablebase(const tb::Tablebases& tables, const Position& pos);

}  // namespace quendrel
