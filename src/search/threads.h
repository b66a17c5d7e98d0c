#pragma once
// The parallel search. Helper threads search the same root as the main
// thread, each in a context of its own, and share what they find through
// the transposition table alone. The main thread keeps everything a GUI
// sees: input, time control, info lines and the move it answers, which is
// the move of its own last finished iteration (the helpers' results reach
// it through the table, and its line is the one its reports showed).
//
// Helper threads are created when a search or a table clear first needs the
// number the Threads option asks for, and sleep on a condition variable
// between jobs; no thread is created per search.

#include "search/context.h"

namespace quendrel {

constexpr int32_t MaxThreads = 1024;

// The threads (main one included) that can search now: the count asked for,
// or fewer when the system refused to start more. Creates or ends helper
// threads to match `wanted` (1..MaxThreads).
int32_t prepareThreads(int32_t wanted);

// findBestMove on the main thread's context, under the limits it points
// to, with the helpers of `threads` (the Threads option) searching alongside
// until it returns. With one thread it is findBestMove itself. The table's
// age moves on once, before any thread starts. "go nodes" is shared out:
// each thread may visit its share of the limit, so all of them together
// never exceed it.
Move searchWithThreads(EngineContext& ctx, int32_t threads);

// Nodes of the context and, while it leads a parallel search, of every
// helper as last published (at most one checkpoint interval behind).
uint64_t totalNodes(const EngineContext& ctx);

// Every helper's nodes in the search that ended last.
uint64_t helperNodes();

// Zeroes the transposition table, split among the main thread and the
// helpers there are.
void clearHashWithThreads();

}  // namespace quendrel
