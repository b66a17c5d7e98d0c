#pragma once
// The parallel search. Helper threads search the same root as the main
// thread, each in a context of its own, and share what they find through
// the transposition table. The main thread keeps everything a GUI sees:
// input, time control, info lines and the move it answers. That move is
// the one of the deepest iteration any thread finished (the main thread's
// at equal depth), and a helper's line chosen so is reported last; with
// several lines (MultiPV) the main thread's lines and move are the answer.
//
// Helper threads are started when the Threads option is set, not at "go":
// each creates its context on its own thread, so that the context's pages
// are faulted in (and placed near that thread) before the first search.
// Between jobs they sleep on one atomic counter; a job is handed out by
// bumping it, with a single wake-up for all of them.
//
// Stopping: a thread that ends the search sets the helpers' stop signal,
// which a helper tests at every node. The main thread ends
// it on "stop", on its clock or by its own rules; a helper ends it (for
// the helpers) once the main thread's time budget has run out, since with
// more threads than processors the main thread may wait long for its turn.
// That wait is kept short too: the helpers beyond one thread per processor
// run at the lowest priority (on Linux, which sets it per thread).

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/threading.h"
#include "search/context.h"

namespace quendrel {

constexpr int32_t MaxThreads = 1024;

enum class Job : int32_t { Search, ClearTable, Leave };

struct Helper;  // a helper thread and its worker (threads.cpp)

// An engine's helpers and their hand-over. The main thread writes the job
// and the helpers' set-up only while every helper is idle, then publishes
// them by bumping `generation` (release); a helper reads them after seeing
// the new generation (acquire) and reports done through `working`. During a
// job the helper list is read by every thread and changed by none. A pool
// starts with no helpers, and ends those it has when it goes.
struct ThreadPool {
    std::vector<std::unique_ptr<Helper>> helpers;
    platform::WakeSignalsHandle signals = platform::makeWakeSignals();
    Job job = Job::Search;
    TranspositionTable* table = nullptr;  // Search and ClearTable: the main thread's table
    int32_t parts = 1;                    // ClearTable: the table's shares, one per thread
    size_t keep = 0;                      // Leave: helpers numbered above this end
    Position root;                        // Search: the main thread's own copy changes as it searches
    const SearchLimits* limits = &NoLimits;
    int64_t startUs = 0;  // Search: where the main thread's clock counts from

    std::atomic<uint32_t> generation{0};         // counts the jobs handed out; idle helpers wait on it
    std::atomic<int32_t> working{0};             // helpers not done with the job (or not yet started)
    std::atomic<int64_t> deadlineUs{INT64_MAX};  // the main thread's time budget runs out here
    std::atomic<bool> helpersStopped{false};
    std::atomic<int64_t> nodesLeft{0};  // "go nodes": the part of the limit no thread has taken yet
    int32_t searchThreads = 1;          // threads in the search under way
    int32_t refusedWanted = 0;          // the count whose shortfall was last reported

    ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool();
};

// The most threads the engine can search with here: MaxThreads, or in the
// browser the helpers' workers set aside before the engine started (a worker
// made later would not start while the engine's thread holds on to its
// event loop) and the engine's own thread.
int32_t threadLimit();

// The threads (main one included) that can search now: the count asked for,
// or fewer when the system refused to start more (said once per count, in
// an info string). Starts or ends helper threads to match `wanted`
// (1..threadLimit()) and returns once the new ones are ready to search.
int32_t prepareThreads(ThreadPool& pool, int32_t wanted);

// findBestMove on the main thread's context, under the limits it points
// to, with `threads` threads of the pool (the Threads option) searching alongside
// until it returns. With one thread, or below full strength (a level is
// one thread's search), it is findBestMove itself. The table's
// age moves on once, before any thread starts. "go nodes" counts every
// thread's nodes: see extendNodeBudget.
Move searchWithThreads(ThreadPool& pool, Worker& ctx, int32_t threads);

// "go nodes" in a parallel search. The limit is a common pool from which
// each thread takes a part at a time (a smaller one as the pool runs low)
// and searches it before it takes more, so together they search exactly
// the limit, whatever the number of threads, unless the search ends
// otherwise; a helper that ends before its part is spent gives the rest
// back. Called by a thread whose nodes have reached its budget, the end of
// its part: true with a new part taken. With the pool empty a helper ends;
// the main thread, which answers, waits (reading input) until every helper
// has spent its part, then ends.
bool extendNodeBudget(Worker& ctx);

// Nodes of the context and, while it leads a parallel search, of every
// helper as last published (at most one checkpoint interval behind).
uint64_t totalNodes(const Worker& ctx);

// Every helper's nodes in the search that ended last.
uint64_t helperNodes(const ThreadPool& pool);

// Every helper's table hits as last published (see totalTableHits).
uint64_t helperTableHits(const ThreadPool& pool);

// Clears the table; the memory work of a clear (zeroing, or mapping a new
// table) is split among the main thread and the helpers there are.
void clearHashWithThreads(ThreadPool& pool, TranspositionTable& table);

// The part of a checkpoint (search/checkpoint.cpp) that belongs to a
// parallel search: a helper publishes its nodes and looks at the main
// thread's time budget; the leading main thread publishes that budget and,
// once it stops, stops the helpers.
void checkpointInParallel(Worker& ctx);

}  // namespace quendrel
