#pragma once
// "tb": what the endgame tables say about the current position: its WDL
// result and DTZ, then every legal move's result and DTZ (counted from the
// position), best first. "quendrel tbprobe FOLDERS FEN" prints the same for
// a FEN from the command line; "quendrel tbprobe FOLDERS" reads FEN lines on
// standard input and answers each as a line of a probe file, "FEN;wdl W;dtz D".

#include "board/position.h"

namespace quendrel {

void showTablebase(const Position& pos);

}  // namespace quendrel
