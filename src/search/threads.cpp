#include "search/threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/output.h"
#include "search/root.h"
#include "search/tt.h"

namespace quendrel {

namespace {

enum class Job : int32_t { Search, ClearTable };

struct Helper {
    std::unique_ptr<EngineContext> ctx;
    std::atomic<uint64_t> nodes{0};
    std::thread thread;
};

// The helpers and their hand-over. Everything but the stop flag and the
// node counters is read and written under the mutex; a helper works on its
// context only between taking a job and reporting it done, and the main
// thread touches a helper's context only while every helper is idle.
struct Pool {
    std::mutex mutex;
    std::condition_variable wake;      // helpers wait here for a job
    std::condition_variable finished;  // the main thread waits here for the helpers
    std::vector<std::unique_ptr<Helper>> helpers;
    uint64_t generation = 0;  // counts the jobs handed out
    Job job = Job::Search;
    int32_t working = 0;  // helpers not done with the current job
    bool exiting = false;
    int32_t refusedWanted = 0;  // the count whose shortfall was last reported
    std::atomic<bool> stop{false};

    ~Pool() { endHelpers(); }

    void endHelpers() {
        {
            std::lock_guard lock(mutex);
            exiting = true;
        }
        wake.notify_all();
        for (auto& h : helpers) h->thread.join();
        helpers.clear();
        exiting = false;
    }
};

Pool pool;

void runJob(Helper& h, Job job, int32_t part, int32_t parts) {
    if (job == Job::ClearTable) {
        clearHashPart(part, parts);
        return;
    }
    EngineContext& ctx = *h.ctx;
    findBestMove(ctx);
    h.nodes.store(ctx.searchNodes + ctx.quiesceNodes, std::memory_order_relaxed);
}

void helperLoop(Helper* h, int32_t index, uint64_t seen) {
    std::unique_lock lock(pool.mutex);
    for (;;) {
        pool.wake.wait(lock, [&] { return pool.exiting || pool.generation != seen; });
        if (pool.exiting) return;
        seen = pool.generation;
        const Job job = pool.job;
        const auto parts = static_cast<int32_t>(pool.helpers.size()) + 1;
        lock.unlock();
        runJob(*h, job, index, parts);
        lock.lock();
        if (--pool.working == 0) pool.finished.notify_one();
    }
}

// Starts one more helper; false when the memory or the thread cannot be had.
bool addHelper() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // Built for a browser without shared memory: no thread can be started.
    return false;
#endif
    try {
        auto h = std::make_unique<Helper>();
        h->ctx = std::make_unique<EngineContext>();
        const auto index = static_cast<int32_t>(pool.helpers.size()) + 1;
        h->ctx->helperIndex = index;
        h->ctx->stopSignal = &pool.stop;
        h->ctx->nodesOut = &h->nodes;
        std::lock_guard lock(pool.mutex);
        h->thread = std::thread(helperLoop, h.get(), index, pool.generation);
        pool.helpers.push_back(std::move(h));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::system_error&) {
        return false;
    }
}

// Hands the job to every helper; they start at once.
void startJob(Job job) {
    {
        std::lock_guard lock(pool.mutex);
        pool.job = job;
        pool.working = static_cast<int32_t>(pool.helpers.size());
        ++pool.generation;
    }
    pool.wake.notify_all();
}

void waitForHelpers() {
    std::unique_lock lock(pool.mutex);
    pool.finished.wait(lock, [] { return pool.working == 0; });
}

// A helper searches what the main thread searches, under the same limits
// (it keeps no clock: the main thread stops it), with its share of a node
// limit.
void prepareHelper(EngineContext& h, const EngineContext& main, uint64_t nodeShare) {
    h.position = main.position;
    h.limits = main.limits;
    h.nodeBudget = nodeShare;
}

}  // namespace

int32_t prepareThreads(int32_t wanted) {
    wanted = std::clamp(wanted, 1, MaxThreads);
    const auto helpersWanted = static_cast<size_t>(wanted - 1);
    if (pool.helpers.size() > helpersWanted) pool.endHelpers();
    while (pool.helpers.size() < helpersWanted && addHelper()) {
    }
    const auto available = static_cast<int32_t>(pool.helpers.size()) + 1;
    if (available < wanted && pool.refusedWanted != wanted) {
        sendInfo("only " + std::to_string(available) + " of " + std::to_string(wanted) +
                 " threads could be started; searching with " + std::to_string(available));
    }
    pool.refusedWanted = available < wanted ? wanted : 0;
    return available;
}

Move searchWithThreads(EngineContext& ctx, int32_t wantedThreads) {
    const int32_t threads = prepareThreads(wantedThreads);
    startSearchAge();
    const uint64_t limit = ctx.limits->nodes;
    ctx.nodeBudget = limit;
    if (threads == 1) return findBestMove(ctx);

    const uint64_t share = limit == NoNodeLimit ? NoNodeLimit : limit / static_cast<uint64_t>(threads);
    for (auto& h : pool.helpers) {
        prepareHelper(*h->ctx, ctx, share);
        h->nodes.store(0, std::memory_order_relaxed);
    }
    if (limit != NoNodeLimit) ctx.nodeBudget = limit - share * static_cast<uint64_t>(threads - 1);
    pool.stop.store(false, std::memory_order_relaxed);
    startJob(Job::Search);

    ctx.leadsHelpers = true;
    const Move best = findBestMove(ctx);
    pool.stop.store(true, std::memory_order_relaxed);
    waitForHelpers();
    ctx.leadsHelpers = false;
    return best;
}

uint64_t helperNodes() {
    uint64_t sum = 0;
    for (const auto& h : pool.helpers) sum += h->nodes.load(std::memory_order_relaxed);
    return sum;
}

uint64_t totalNodes(const EngineContext& ctx) {
    const uint64_t own = ctx.searchNodes + ctx.quiesceNodes;
    return ctx.leadsHelpers ? own + helperNodes() : own;
}

void clearHashWithThreads() {
    if (pool.helpers.empty() || !hashNeedsClearing()) {
        clearHash();
        return;
    }
    startJob(Job::ClearTable);
    clearHashPart(0, static_cast<int32_t>(pool.helpers.size()) + 1);
    waitForHelpers();
    markHashCleared();
}

}  // namespace quendrel
