#pragma once
// A Worker: the state of one searching thread: its own Position, per-ply records, node
// counters, killers, history and pawn cache, its share of a node limit, and
// the read-only limits of the "go" it serves. The main thread's context is
// created once at start-up and lent by reference to the command loop and the
// search; each helper thread owns one of its own. Only the transposition
// table is written by all of them (each worker points at the one it
// searches with); the endgame tables they only read.

#include <atomic>

#include "board/position.h"
#include "eval/evaluate.h"
#include "movegen/generators.h"
#include "search/limits.h"
#include "search/move_keys.h"
#include "search/timeman.h"
#include "search/tt.h"

namespace quendrel {

namespace tb {
struct Tablebases;
}

struct Worker;
struct ThreadPool;

// A checkpoint (input, time, progress lines) comes once every 2048 nodes of
// a node counter: see search/checkpoint.h.
constexpr uint64_t DefaultCheckpointMask = 2048 - 1;

// The stop signal of a thread that no other thread stops: the main thread,
// which ends the search itself, and a search without helpers.
inline const std::atomic<bool> NeverStopped{false};

// Called by the main thread's search at its node-count checkpoints so that
// the front end can read "stop", "isready" and "quit" while a search runs.
// It may clear searching to end the search.
using InputPoll = void (*)(Worker& ctx);

// A root line of a finished iteration: its move, its score, the bound that
// score is (search/tt.h) and the iteration's depth; depth 0 while none is.
struct RootLine {
    Move move = NoMove;
    int32_t score = 0;
    uint8_t bound = 0;
    int32_t depth = 0;
};

struct Worker {
    PlyEntry plyStack[MaxPly];
    PlyEntry* currentPly = plyStack;
    Position position;
    uint8_t searching = 1;
    Move rootBestMove = NoMove;
    int32_t selDepth = 0;
    uint64_t quiesceNodes = 0;
    uint64_t searchNodes = 0;
    int64_t startTimeMs = 0;  // the search's start, for the reports' times
    Move killers[MaxPly][2];
    HistoryTable history;
    PawnTable pawns;  // kept from search to search, like the positions it caches
    // The table this worker probes and stores into, the one its engine's
    // threads share: the main worker's set when the engine is made, a
    // helper's with each job it is handed.
    TranspositionTable* table = nullptr;

    // The search being served: its limits, this thread's clock (only the
    // main thread's limits anything), its node budget and its stop signal,
    // both tested at every node. The budget is the total of main and
    // quiescence nodes this thread may visit before it stops: "go nodes",
    // or below full strength the level's count once it applies; in a
    // parallel search under "go nodes" (sharesNodeLimit) the end of the part
    // of the limit the thread has taken from the threads' common pool, and
    // reaching it takes more. The stop signal is set by the thread that
    // ends a parallel search, for the helpers (a relaxed load is a plain
    // load); only this thread changes its budget.
    const SearchLimits* limits = &NoLimits;
    TimeManager time;
    uint64_t nodeBudget = NoNodeLimit;
    bool sharesNodeLimit = false;
    const std::atomic<bool>* stopSignal = &NeverStopped;

    // Progress reports while an iteration runs long.
    int64_t lastReportMs = 0;
    int32_t iterationDepth = 0;
    // The line of the last iteration this thread accepted, in a one-line
    // search: the move it answers, and what a parallel search chooses among.
    RootLine finishedLine;

    // Parallel search. A helper has an index from 1 and publishes its node
    // count at every checkpoint; the main thread (index 0) counts the
    // helpers' published nodes in its reports while it leads them, and then
    // reaches a checkpoint more often, since it may get only a small share
    // of the processors.
    int32_t helperIndex = 0;
    ThreadPool* pool = nullptr;  // a helper's own; the main worker's, set at each search
    std::atomic<uint64_t>* nodesOut = nullptr;
    bool leadsHelpers = false;
    uint64_t checkpointMask = DefaultCheckpointMask;

    InputPoll pollInput = nullptr;  // null: no input is looked at while searching
    void* pollOwner = nullptr;      // what pollInput reads the input for (the front end's engine)

    // The engine's endgame tables, lent for the search (null: none), and
    // the probes that found a value in this thread's search, which a helper
    // publishes with its nodes for the main thread's reports.
    const tb::Tablebases* tablebases = nullptr;
    uint64_t tableHits = 0;
    std::atomic<uint64_t>* tableHitsOut = nullptr;

    // A root position the endgame tables hold: its root moves were cut to
    // those that keep its value, and the reports give the tables' score for
    // it instead of the search's (unless the search finds a mate).
    bool rootInTables = false;
    int32_t rootTableScore = 0;
};

inline int32_t plyIndex(const Worker& ctx) { return static_cast<int32_t>(ctx.currentPly - ctx.plyStack); }

}  // namespace quendrel
