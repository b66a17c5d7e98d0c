#include "search/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/output.h"
#include "platform/threading.h"
#include "search/checkpoint.h"
#include "search/root.h"
#include "search/tt.h"

namespace quendrel {

namespace {

enum class Job : int32_t { Search, ClearTable, Leave };

// "go nodes" in a parallel search: the largest part of the limit a thread
// takes at a time. Small enough that the parts the threads hold when the
// pool runs dry are searched soon; large enough that taking one is rare.
constexpr int64_t MaxNodePart = 1024;
// How often the main thread, its part spent, looks at the helpers and the
// input while they spend theirs.
constexpr auto NodeWaitInterval = std::chrono::milliseconds(1);

struct Helper {
    std::unique_ptr<Worker> ctx;  // made by the helper's own thread
    std::atomic<uint64_t> nodes{0};
    std::atomic<uint64_t> tableHits{0};
    int32_t index = 0;  // from 1; the main thread renumbers idle helpers
    std::thread thread;
    platform::Turns turns;  // a helper beyond the processors gives way to the others
};

// The helpers and their hand-over. The main thread writes the job and the
// helpers' set-up only while every helper is idle, then publishes them by
// bumping `generation` (release); a helper reads them after seeing the new
// generation (acquire) and reports done through `working`. During a job the
// helper list is read by every thread and changed by none.
struct Pool {
    std::vector<std::unique_ptr<Helper>> helpers;
    Job job = Job::Search;
    TranspositionTable* table = nullptr;  // Search and ClearTable: the main thread's table
    int32_t parts = 1;       // ClearTable: the table's shares, one per thread
    size_t keep = 0;         // Leave: helpers numbered above this end
    Position root;           // Search: the main thread's own copy changes as it searches
    const SearchLimits* limits = &NoLimits;
    int64_t startUs = 0;     // Search: where the main thread's clock counts from

    std::atomic<uint32_t> generation{0};  // counts the jobs handed out; idle helpers wait on it
    std::atomic<int32_t> working{0};      // helpers not done with the job (or not yet started)
    std::atomic<int64_t> deadlineUs{INT64_MAX};  // the main thread's time budget runs out here
    std::atomic<bool> helpersStopped{false};
    std::atomic<int64_t> nodesLeft{0};  // "go nodes": the part of the limit no thread has taken yet
    int32_t searchThreads = 1;          // threads in the search under way
    int32_t refusedWanted = 0;  // the count whose shortfall was last reported

    ~Pool();
};

Pool pool;

// A helper: until a job after job `seen` is handed out. Returns its number.
uint32_t waitForJob(uint32_t seen) {
    uint32_t now;
    while ((now = pool.generation.load(std::memory_order_acquire)) == seen) {
        platform::sleepUntilNextJob(pool.generation, seen);
    }
    return now;
}

void finishJob() {
    if (pool.working.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    platform::wakeMainThread(pool.working);
}

void waitForHelpers() {
    for (int32_t left; (left = pool.working.load(std::memory_order_acquire)) != 0;) {
        platform::sleepWhileHelpersWork(pool.working, left);
    }
}

// Hands the job to every helper.
void startJob(Job job) {
    pool.job = job;
    pool.working.store(static_cast<int32_t>(pool.helpers.size()), std::memory_order_relaxed);
    // Every helper wakes at once.
    platform::announceJob(pool.generation);
}

// Any thread, during a search job: every helper stops at its next node.
void stopHelpers() {
    if (pool.helpersStopped.exchange(true, std::memory_order_relaxed)) return;
    platform::releaseTurns();
}

// "go nodes": a part of what is left of the limit for one thread, 0 when
// nothing is left. The part shrinks with the pool, so that near the end
// the threads' parts are small and none holds much that the others wait on.
uint64_t takeNodes() {
    int64_t left = pool.nodesLeft.load(std::memory_order_relaxed);
    int64_t part;
    do {
        if (left <= 0) return 0;
        part = std::clamp<int64_t>(left / pool.searchThreads, 1, MaxNodePart);
    } while (!pool.nodesLeft.compare_exchange_weak(left, left - part, std::memory_order_relaxed));
    return static_cast<uint64_t>(part);
}

void giveBackNodes(uint64_t nodes) { pool.nodesLeft.fetch_add(static_cast<int64_t>(nodes), std::memory_order_relaxed); }

void runSearch(Helper& h) {
    Worker& ctx = *h.ctx;
    ctx.helperIndex = h.index;
    ctx.position = pool.root;
    ctx.table = pool.table;
    ctx.limits = pool.limits;
    ctx.time = TimeManager{};
    ctx.time.startUs = pool.startUs;
    platform::takeTurn(h.turns);
    findBestMove(ctx);
    platform::leaveTurn(h.turns);
    const uint64_t nodes = ctx.searchNodes + ctx.quiesceNodes;
    // A helper that ended before its part of "go nodes" was spent (by its
    // own depth limit, say) leaves the rest to the others; a stopped one
    // leaves nothing, since the search is over.
    const bool stopped = pool.helpersStopped.load(std::memory_order_relaxed);
    if (ctx.sharesNodeLimit && !stopped && ctx.nodeBudget > nodes) giveBackNodes(ctx.nodeBudget - nodes);
    h.nodes.store(nodes, std::memory_order_relaxed);
    h.tableHits.store(ctx.tableHits, std::memory_order_relaxed);
}

void helperMain(Helper* h, uint32_t seen) {
    // A context is large (its pawn cache above all): zeroed here, its pages
    // are faulted in by the thread that will use them, and before the first
    // search rather than in it. That is done at the normal priority, so that
    // other programs on a busy machine do not hold up the "readyok" behind it.
    try {
        h->ctx = std::make_unique<Worker>();
        h->ctx->nodesOut = &h->nodes;
        h->ctx->tableHitsOut = &h->tableHits;
        h->ctx->stopSignal = &pool.helpersStopped;
    } catch (const std::bad_alloc&) {
    }
    // Threads beyond the processors can only take turns with the others, and
    // the main thread, which reads "stop" and keeps the clock, would wait for
    // its turn behind all of them. Those helpers give way (the lowest
    // priority): the main thread (and the first helpers, one per processor)
    // then get a processor whenever they need one, and the rest search in
    // the time left.
    platform::giveWayBeyondProcessors(h->index, h->turns);
    const bool ready = h->ctx != nullptr;
    finishJob();
    if (!ready) return;
    for (;;) {
        seen = waitForJob(seen);
        switch (pool.job) {
            case Job::Search:
                runSearch(*h);
                break;
            case Job::ClearTable:
                clearHashPart(*pool.table, h->index, pool.parts);
                break;
            case Job::Leave:
                if (static_cast<size_t>(h->index) > pool.keep) {
                    h->ctx.reset();  // freed here, in parallel with the others
                    finishJob();     // the main thread may now join and free *h
                    return;
                }
                break;
        }
        finishJob();
    }
}

// Ends the helpers numbered above `keep`.
void endHelpersAbove(size_t keep) {
    if (pool.helpers.size() <= keep) return;
    pool.keep = keep;
    startJob(Job::Leave);
    waitForHelpers();
    for (size_t i = keep; i < pool.helpers.size(); ++i) pool.helpers[i]->thread.join();
    pool.helpers.resize(keep);
}

Pool::~Pool() {
    if (platform::joinHelpersAtExit()) {
        endHelpersAbove(0);
        return;
    }
    // Left asleep between jobs, for the process's end to stop.
    for (auto& h : helpers) {
        h->thread.detach();
        (void)h.release();
    }
}

// Starts up to `count` more helpers and waits until each has its context;
// those the system refused a thread or the memory are left out.
void startHelpers(size_t count) {
    const size_t first = pool.helpers.size();
    try {
        pool.helpers.reserve(first + count);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        std::unique_ptr<Helper> h;
        try {
            h = std::make_unique<Helper>();
            h->index = static_cast<int32_t>(pool.helpers.size()) + 1;
            pool.working.fetch_add(1, std::memory_order_relaxed);
            h->thread = std::thread(helperMain, h.get(), pool.generation.load(std::memory_order_relaxed));
        } catch (const std::bad_alloc&) {
            if (h) pool.working.fetch_sub(1, std::memory_order_relaxed);
            break;
        } catch (const std::system_error&) {
            pool.working.fetch_sub(1, std::memory_order_relaxed);
            break;
        }
        pool.helpers.push_back(std::move(h));
    }
    waitForHelpers();
    size_t kept = first;
    for (size_t i = first; i < pool.helpers.size(); ++i) {
        auto& h = pool.helpers[i];
        if (h->ctx == nullptr) {
            h->thread.join();
            continue;
        }
        h->index = static_cast<int32_t>(kept) + 1;
        if (kept != i) pool.helpers[kept] = std::move(h);
        ++kept;
    }
    pool.helpers.resize(kept);
}

}  // namespace

int32_t threadLimit() { return std::clamp(platform::threadsAllowed(), 1, MaxThreads); }

int32_t prepareThreads(int32_t wanted) {
    wanted = std::clamp(wanted, 1, threadLimit());
    const auto helpersWanted = static_cast<size_t>(wanted - 1);
    if (pool.helpers.size() > helpersWanted) endHelpersAbove(helpersWanted);
    // A count already refused is not tried again at every search.
    if (pool.helpers.size() < helpersWanted && pool.refusedWanted != wanted) {
        startHelpers(helpersWanted - pool.helpers.size());
    }
    const auto available = static_cast<int32_t>(pool.helpers.size()) + 1;
    if (available < wanted && pool.refusedWanted != wanted) {
        sendInfo("only " + std::to_string(available) + " of " + std::to_string(wanted) +
                 " threads could be started; searching with " + std::to_string(available));
    }
    pool.refusedWanted = available < wanted ? wanted : 0;
    return available;
}

Move searchWithThreads(Worker& ctx, int32_t wantedThreads) {
    // A level of strength is what one thread finds in its nodes: more
    // threads would only make it stronger, and its games unrepeatable. The
    // helpers stay as they are, asleep, for the next full-strength search.
    const int32_t threads = ctx.limits->settings.level.limited ? 1 : prepareThreads(wantedThreads);
    startTimer(ctx.time, *ctx.limits);
    startSearchAge(*ctx.table);
    const uint64_t limit = ctx.limits->nodes;
    ctx.nodeBudget = limit;
    if (threads == 1) return findBestMove(ctx);

    // Every thread starts with a part of "go nodes" and takes more as it
    // goes (see extendNodeBudget).
    const bool sharedLimit = limit != NoNodeLimit;
    pool.searchThreads = threads;
    pool.nodesLeft.store(sharedLimit ? static_cast<int64_t>(std::min<uint64_t>(limit, INT64_MAX)) : 0,
                         std::memory_order_relaxed);
    ctx.sharesNodeLimit = sharedLimit;
    if (sharedLimit) ctx.nodeBudget = takeNodes();

    pool.root = ctx.position;
    pool.table = ctx.table;
    pool.limits = ctx.limits;
    // The helpers stop by the main thread's clock, which starts when "go"
    // was read; the main thread refreshes the budget end at its checkpoints
    // (a fail low or a "ponderhit" moves it).
    pool.startUs = ctx.time.startUs;
    pool.deadlineUs.store(budgetEndUs(ctx.time), std::memory_order_relaxed);
    pool.helpersStopped.store(false, std::memory_order_relaxed);
    platform::openTurns();
    for (const auto& h : pool.helpers) {
        h->ctx->sharesNodeLimit = sharedLimit;
        h->ctx->nodeBudget = sharedLimit ? takeNodes() : NoNodeLimit;
        h->ctx->tablebases = ctx.tablebases;
        h->nodes.store(0, std::memory_order_relaxed);
        h->tableHits.store(0, std::memory_order_relaxed);
    }
    startJob(Job::Search);

    ctx.leadsHelpers = true;
    ctx.checkpointMask = LeaderCheckpointInterval - 1;
    const Move best = findBestMove(ctx);
    stopHelpers();
    waitForHelpers();
    ctx.leadsHelpers = false;
    ctx.sharesNodeLimit = false;
    ctx.checkpointMask = DefaultCheckpointMask;
    return best;
}

bool extendNodeBudget(Worker& ctx) {
    for (;;) {
        if (const uint64_t part = takeNodes(); part > 0) {
            // A thread stopped meanwhile gives the part back.
            if (ctx.stopSignal->load(std::memory_order_relaxed)) {
                giveBackNodes(part);
                return false;
            }
            ctx.nodeBudget += part;
            return true;
        }
        if (ctx.helperIndex != 0) return false;
        // The main thread answers once every helper has spent its part: a
        // helper done early gives its rest back, which the main thread then
        // searches itself. Input and the clock are read meanwhile.
        if (pool.working.load(std::memory_order_acquire) == 0) return false;
        if (ctx.pollInput != nullptr) ctx.pollInput(ctx);
        if (!ctx.searching || stopHard(ctx.time)) return false;
        std::this_thread::sleep_for(NodeWaitInterval);
    }
}

void checkpointInParallel(Worker& ctx) {
    if (ctx.helperIndex != 0) {
        ctx.nodesOut->store(ctx.searchNodes + ctx.quiesceNodes, std::memory_order_relaxed);
        ctx.tableHitsOut->store(ctx.tableHits, std::memory_order_relaxed);
        if (deadlinePassed(pool.deadlineUs.load(std::memory_order_relaxed))) {
            stopHelpers();
            ctx.searching = 0;
        }
        platform::passTurn(pool.helpers[static_cast<size_t>(ctx.helperIndex - 1)]->turns);
        return;
    }
    if (!ctx.searching) {
        stopHelpers();
        return;
    }
    const int64_t end = budgetEndUs(ctx.time);
    if (pool.deadlineUs.load(std::memory_order_relaxed) != end) pool.deadlineUs.store(end, std::memory_order_relaxed);
}

uint64_t helperNodes() {
    uint64_t sum = 0;
    for (const auto& h : pool.helpers) sum += h->nodes.load(std::memory_order_relaxed);
    return sum;
}

uint64_t helperTableHits() {
    uint64_t sum = 0;
    for (const auto& h : pool.helpers) sum += h->tableHits.load(std::memory_order_relaxed);
    return sum;
}

uint64_t totalNodes(const Worker& ctx) {
    const uint64_t own = ctx.searchNodes + ctx.quiesceNodes;
    return ctx.leadsHelpers ? own + helperNodes() : own;
}

void clearHashWithThreads(TranspositionTable& table) {
    // A written table that is resident only moves on to its next epoch:
    // nothing to share out.
    if (pool.helpers.empty() || !hashClearTouchesMemory(table)) {
        clearHash(table);
        return;
    }
    pool.table = &table;
    pool.parts = static_cast<int32_t>(pool.helpers.size()) + 1;
    startJob(Job::ClearTable);
    clearHashPart(table, 0, pool.parts);
    waitForHelpers();
    markHashCleared(table);
}

}  // namespace quendrel
