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
#include "search/report.h"
#include "search/root.h"
#include "search/tt.h"

namespace quendrel {

namespace {

// "go nodes" in a parallel search: the largest part of the limit a thread
// takes at a time. Small enough that the parts the threads hold when the
// pool runs dry are searched soon; large enough that taking one is rare.
constexpr int64_t MaxNodePart = 1024;
// How often the main thread, its part spent, looks at the helpers and the
// input while they spend theirs.
constexpr auto NodeWaitInterval = std::chrono::milliseconds(1);

}  // namespace

struct Helper {
    std::unique_ptr<Worker> ctx;  // made by the helper's own thread
    std::atomic<uint64_t> nodes{0};
    std::atomic<uint64_t> tableHits{0};
    int32_t index = 0;  // from 1; the main thread renumbers idle helpers
    std::thread thread;
    platform::Turns turns;  // a helper beyond the processors gives way to the others
};

namespace {

// A helper: until a job after job `seen` is handed out. Returns its number.
uint32_t waitForJob(ThreadPool& pool, uint32_t seen) {
    uint32_t now;
    while ((now = pool.generation.load(std::memory_order_acquire)) == seen) {
        platform::sleepUntilNextJob(*pool.signals, pool.generation, seen);
    }
    return now;
}

void finishJob(ThreadPool& pool) {
    if (pool.working.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    platform::wakeMainThread(*pool.signals, pool.working);
}

void waitForHelpers(ThreadPool& pool) {
    for (int32_t left; (left = pool.working.load(std::memory_order_acquire)) != 0;) {
        platform::sleepWhileHelpersWork(*pool.signals, pool.working, left);
    }
}

// Hands the job to every helper.
void startJob(ThreadPool& pool, Job job) {
    pool.job = job;
    pool.working.store(static_cast<int32_t>(pool.helpers.size()), std::memory_order_relaxed);
    // Every helper wakes at once.
    platform::announceJob(*pool.signals, pool.generation);
}

// Any thread, during a search job: every helper stops at its next node.
void stopHelpers(ThreadPool& pool) {
    if (pool.helpersStopped.exchange(true, std::memory_order_relaxed)) return;
    platform::releaseTurns(*pool.signals);
}

// "go nodes": a part of what is left of the limit for one thread, 0 when
// nothing is left. The part shrinks with the pool, so that near the end
// the threads' parts are small and none holds much that the others wait on.
uint64_t takeNodes(ThreadPool& pool) {
    int64_t left = pool.nodesLeft.load(std::memory_order_relaxed);
    int64_t part;
    do {
        if (left <= 0) return 0;
        part = std::clamp<int64_t>(left / pool.searchThreads, 1, MaxNodePart);
    } while (!pool.nodesLeft.compare_exchange_weak(left, left - part, std::memory_order_relaxed));
    return static_cast<uint64_t>(part);
}

void giveBackNodes(ThreadPool& pool, uint64_t nodes) { pool.nodesLeft.fetch_add(static_cast<int64_t>(nodes), std::memory_order_relaxed); }

void runSearch(ThreadPool& pool, Helper& h) {
    Worker& ctx = *h.ctx;
    ctx.helperIndex = h.index;
    ctx.position = pool.root;
    ctx.table = pool.table;
    ctx.limits = pool.limits;
    ctx.time = TimeManager{};
    ctx.time.startUs = pool.startUs;
    platform::takeTurn(*pool.signals, h.turns);
    findBestMove(ctx);
    platform::leaveTurn(*pool.signals, h.turns);
    const uint64_t nodes = ctx.searchNodes + ctx.quiesceNodes;
    // A helper that ended before its part of "go nodes" was spent (by its
    // own depth limit, say) leaves the rest to the others; a stopped one
    // leaves nothing, since the search is over.
    const bool stopped = pool.helpersStopped.load(std::memory_order_relaxed);
    if (ctx.sharesNodeLimit && !stopped && ctx.nodeBudget > nodes) giveBackNodes(pool, ctx.nodeBudget - nodes);
    h.nodes.store(nodes, std::memory_order_relaxed);
    h.tableHits.store(ctx.tableHits, std::memory_order_relaxed);
}

void helperMain(ThreadPool* owner, Helper* h, uint32_t seen) {
    ThreadPool& pool = *owner;
    // A context is large (its pawn cache above all): zeroed here, its pages
    // are faulted in by the thread that will use them, and before the first
    // search rather than in it. That is done at the normal priority, so that
    // other programs on a busy machine do not hold up the "readyok" behind it.
    try {
        h->ctx = std::make_unique<Worker>();
        h->ctx->pool = &pool;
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
    finishJob(pool);
    if (!ready) return;
    for (;;) {
        seen = waitForJob(pool, seen);
        switch (pool.job) {
            case Job::Search:
                runSearch(pool, *h);
                break;
            case Job::ClearTable:
                clearHashPart(*pool.table, h->index, pool.parts);
                break;
            case Job::Leave:
                if (static_cast<size_t>(h->index) > pool.keep) {
                    h->ctx.reset();    // freed here, in parallel with the others
                    finishJob(pool);   // the main thread may now join and free *h
                    return;
                }
                break;
        }
        finishJob(pool);
    }
}

// The line a parallel search answers with: the deepest iteration any thread
// finished, the main thread's at equal depth. Helpers that skip depths, or
// get more of the processors than the main thread (which also reads the
// input and keeps the clock), often finish an iteration beyond the main
// thread's before the time is up; their line has searched the same root
// deeper, with what every thread stored in the table. A proven win is never
// given up for a line that does not show one. Null: the main thread's own.
const RootLine* deepestHelperLine(const ThreadPool& pool, const Worker& ctx) {
    const RootLine* chosen = nullptr;
    int32_t depth = ctx.finishedLine.depth;
    int32_t score = ctx.finishedLine.score;
    for (const auto& h : pool.helpers) {
        const RootLine& line = h->ctx->finishedLine;
        if (line.depth <= depth || line.move == NoMove) continue;
        if (score > MateThreshold && line.score < score) continue;
        chosen = &line;
        depth = line.depth;
        score = line.score;
    }
    return chosen;
}

// Ends the helpers numbered above `keep`.
void endHelpersAbove(ThreadPool& pool, size_t keep) {
    if (pool.helpers.size() <= keep) return;
    pool.keep = keep;
    startJob(pool, Job::Leave);
    waitForHelpers(pool);
    for (size_t i = keep; i < pool.helpers.size(); ++i) pool.helpers[i]->thread.join();
    pool.helpers.resize(keep);
}

// Starts up to `count` more helpers and waits until each has its context;
// those the system refused a thread or the memory are left out.
void startHelpers(ThreadPool& pool, size_t count) {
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
            h->thread = std::thread(helperMain, &pool, h.get(), pool.generation.load(std::memory_order_relaxed));
        } catch (const std::bad_alloc&) {
            if (h) pool.working.fetch_sub(1, std::memory_order_relaxed);
            break;
        } catch (const std::system_error&) {
            pool.working.fetch_sub(1, std::memory_order_relaxed);
            break;
        }
        pool.helpers.push_back(std::move(h));
    }
    waitForHelpers(pool);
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

ThreadPool::ThreadPool() = default;

ThreadPool::~ThreadPool() {
    if (platform::joinHelpersAtExit()) {
        endHelpersAbove(*this, 0);
        return;
    }
    // Left asleep between jobs, for the process's end to stop, with the
    // signals they sleep on.
    for (auto& h : helpers) {
        h->thread.detach();
        (void)h.release();
    }
    (void)signals.release();
}

int32_t threadLimit() { return std::clamp(platform::threadsAllowed(), 1, MaxThreads); }

int32_t prepareThreads(ThreadPool& pool, int32_t wanted) {
    wanted = std::clamp(wanted, 1, threadLimit());
    const auto helpersWanted = static_cast<size_t>(wanted - 1);
    if (pool.helpers.size() > helpersWanted) endHelpersAbove(pool, helpersWanted);
    // A count already refused is not tried again at every search.
    if (pool.helpers.size() < helpersWanted && pool.refusedWanted != wanted) {
        startHelpers(pool, helpersWanted - pool.helpers.size());
    }
    const auto available = static_cast<int32_t>(pool.helpers.size()) + 1;
    if (available < wanted && pool.refusedWanted != wanted) {
        sendInfo("only " + std::to_string(available) + " of " + std::to_string(wanted) +
                 " threads could be started; searching with " + std::to_string(available));
    }
    pool.refusedWanted = available < wanted ? wanted : 0;
    return available;
}

Move searchWithThreads(ThreadPool& pool, Worker& ctx, int32_t wantedThreads) {
    // A level of strength is what one thread finds in its nodes: more
    // threads would only make it stronger, and its games unrepeatable. The
    // helpers stay as they are, asleep, for the next full-strength search.
    const int32_t threads = ctx.limits->settings.level.limited ? 1 : prepareThreads(pool, wantedThreads);
    ctx.pool = &pool;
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
    if (sharedLimit) ctx.nodeBudget = takeNodes(pool);

    pool.root = ctx.position;
    pool.table = ctx.table;
    pool.limits = ctx.limits;
    // The helpers stop by the main thread's clock, which starts when "go"
    // was read; the main thread refreshes the budget end at its checkpoints
    // (a fail low or a "ponderhit" moves it).
    pool.startUs = ctx.time.startUs;
    pool.deadlineUs.store(budgetEndUs(ctx.time), std::memory_order_relaxed);
    pool.helpersStopped.store(false, std::memory_order_relaxed);
    platform::openTurns(*pool.signals);
    for (const auto& h : pool.helpers) {
        h->ctx->sharesNodeLimit = sharedLimit;
        h->ctx->nodeBudget = sharedLimit ? takeNodes(pool) : NoNodeLimit;
        h->ctx->tablebases = ctx.tablebases;
        h->nodes.store(0, std::memory_order_relaxed);
        h->tableHits.store(0, std::memory_order_relaxed);
    }
    startJob(pool, Job::Search);

    ctx.leadsHelpers = true;
    ctx.checkpointMask = LeaderCheckpointInterval - 1;
    Move best = findBestMove(ctx);
    stopHelpers(pool);
    waitForHelpers(pool);
    // Several lines (MultiPV) are the main thread's alone.
    if (ctx.limits->settings.multiPv == 1) {
        if (const RootLine* line = deepestHelperLine(pool, ctx)) {
            best = line->move;
            // The GUI's last line is the one answered.
            printInfo(ctx, ctx.startTimeMs, line->score, line->depth, {line->bound, 0, line->move});
        }
    }
    ctx.leadsHelpers = false;
    ctx.sharesNodeLimit = false;
    ctx.checkpointMask = DefaultCheckpointMask;
    return best;
}

bool extendNodeBudget(Worker& ctx) {
    ThreadPool& pool = *ctx.pool;
    for (;;) {
        if (const uint64_t part = takeNodes(pool); part > 0) {
            // A thread stopped meanwhile gives the part back.
            if (ctx.stopSignal->load(std::memory_order_relaxed)) {
                giveBackNodes(pool, part);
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
    ThreadPool& pool = *ctx.pool;
    if (ctx.helperIndex != 0) {
        ctx.nodesOut->store(ctx.searchNodes + ctx.quiesceNodes, std::memory_order_relaxed);
        ctx.tableHitsOut->store(ctx.tableHits, std::memory_order_relaxed);
        if (deadlinePassed(pool.deadlineUs.load(std::memory_order_relaxed))) {
            stopHelpers(pool);
            ctx.searching = 0;
        }
        platform::passTurn(*pool.signals, pool.helpers[static_cast<size_t>(ctx.helperIndex - 1)]->turns);
        return;
    }
    if (!ctx.searching) {
        stopHelpers(pool);
        return;
    }
    const int64_t end = budgetEndUs(ctx.time);
    if (pool.deadlineUs.load(std::memory_order_relaxed) != end) pool.deadlineUs.store(end, std::memory_order_relaxed);
}

uint64_t helperNodes(const ThreadPool& pool) {
    uint64_t sum = 0;
    for (const auto& h : pool.helpers) sum += h->nodes.load(std::memory_order_relaxed);
    return sum;
}

uint64_t helperTableHits(const ThreadPool& pool) {
    uint64_t sum = 0;
    for (const auto& h : pool.helpers) sum += h->tableHits.load(std::memory_order_relaxed);
    return sum;
}

uint64_t totalNodes(const Worker& ctx) {
    const uint64_t own = ctx.searchNodes + ctx.quiesceNodes;
    return ctx.leadsHelpers ? own + helperNodes(*ctx.pool) : own;
}

void clearHashWithThreads(ThreadPool& pool, TranspositionTable& table) {
    // A written table that is resident only moves on to its next epoch:
    // nothing to share out.
    if (pool.helpers.empty() || !hashClearTouchesMemory(table)) {
        clearHash(table);
        return;
    }
    pool.table = &table;
    pool.parts = static_cast<int32_t>(pool.helpers.size()) + 1;
    startJob(pool, Job::ClearTable);
    clearHashPart(table, 0, pool.parts);
    waitForHelpers(pool);
    markHashCleared(table);
}

}  // namespace quendrel
