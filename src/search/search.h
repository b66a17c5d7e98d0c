#pragma once
// The main alpha-beta search below the root (fail-soft PVS). Depth is in
// eighths of a ply.

#include "search/checkpoint.h"
#include "search/context.h"

namespace quendrel {

enum NodeType : int32_t { AllNode = -1, PvNode = 0, CutNode = 1 };

int32_t search(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta, bool afterNull, NodeType nodeType);

// The search of a child whose entry is the current ply: the main search with
// at least one ply left, else the quiescence search that fits the child.
int32_t searchChild(Worker& ctx, int32_t depth, int32_t alpha, int32_t beta, bool afterNull,
                    NodeType nodeType);

}  // namespace quendrel
