#include "search/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

#if defined(__EMSCRIPTEN_PTHREADS__)
#include <emscripten.h>
#endif

#include "core/clock.h"
#include "core/output.h"
#include "search/checkpoint.h"
#include "search/root.h"
#include "search/tt.h"

#if defined(__EMSCRIPTEN_PTHREADS__)
// The worker script gives the module the number of threads its page allows
// (the helpers' workers are that many less one).
EM_JS(int, quendrelThreadLimit, (), { return Module["threadLimit"] | 0; });
#endif

namespace quendrel {

namespace {

enum class Job : int32_t { Search, ClearTable, Leave };

#if defined(__linux__)
constexpr int LowestPriority = 19;  // the highest nice value
#endif

#if defined(_WIN32)
// Windows: the helpers beyond the processors search in turns, this many at
// a time, each for about this long before it lets the next one in.
constexpr LONG TurnSeats = 1;
constexpr int64_t TurnUs = 10000;
#endif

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
    int32_t index = 0;  // from 1; the main thread renumbers idle helpers
    std::thread thread;
    // Windows: a helper beyond the processors searches in turns (see
    // takeSeat), and these are its own thread's.
    bool takesTurns = false;
    bool holdsSeat = false;
    int64_t turnStartUs = 0;
};

// The helpers and their hand-over. The main thread writes the job and the
// helpers' set-up only while every helper is idle, then publishes them by
// bumping `generation` (release); a helper reads them after seeing the new
// generation (acquire) and reports done through `working`. During a job the
// helper list is read by every thread and changed by none.
struct Pool {
    std::vector<std::unique_ptr<Helper>> helpers;
    Job job = Job::Search;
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

// Sleeping until a counter moves on: the helpers until the job counter
// (pool.generation) passes the job they did, the main thread until the
// count of helpers at work (pool.working) reaches 0. Linux's futex behind
// std::atomic's wait never misses a wake-up; the waiter tables that stand
// in for it elsewhere (MinGW's libstdc++ among them) can lose one that
// races with a thread about to wait, which leaves the main thread waiting
// for helpers that are done. On Windows the wake-ups go through events: a
// job is announced on one of two manual-reset events, by parity of its
// number, the other reset first for the job after it (so one call wakes
// every helper, and under wine one trip to the wine server does, where the
// C runtime's condition variable makes one for every helper woken); the
// last helper to finish sets an auto-reset event the main thread waits on.
// Elsewhere a mutex and a condition variable for each counter carry the
// wake-up, the value re-read under the lock. (Defined before the pool, so
// that they outlive it: its destructor ends the helpers.)
#if defined(_WIN32)
struct WakeEvents {
    HANDLE job[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE seats = CreateSemaphoreW(nullptr, TurnSeats, TurnSeats, nullptr);  // see takeSeat
    HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);             // set by stopHelpers
};
WakeEvents wakeEvents;
#elif !defined(__linux__)
struct WakeChannel {
    std::mutex lock;
    std::condition_variable changed;
};
WakeChannel jobChannel;   // pool.generation
WakeChannel doneChannel;  // pool.working

template <typename T>
void waitWhile(const std::atomic<T>& value, T old, WakeChannel& channel) {
    std::unique_lock lock(channel.lock);
    channel.changed.wait(lock, [&] { return value.load(std::memory_order_acquire) != old; });
}
void wakeWaiters(WakeChannel& channel) {
    // Taking the lock orders the change before any waiter's next look.
    { std::lock_guard lock(channel.lock); }
    channel.changed.notify_all();
}
#endif

Pool pool;

// A helper: until a job after job `seen` is handed out. Returns its number.
uint32_t waitForJob(uint32_t seen) {
    uint32_t now;
    while ((now = pool.generation.load(std::memory_order_acquire)) == seen) {
#if defined(__linux__)
        pool.generation.wait(seen, std::memory_order_acquire);
#elif defined(_WIN32)
        WaitForSingleObject(wakeEvents.job[(seen + 1) & 1], INFINITE);
#else
        waitWhile(pool.generation, seen, jobChannel);
#endif
    }
    return now;
}

// Hands the next job to every helper: they wake at once.
void announceJob() {
#if defined(_WIN32)
    const uint32_t next = pool.generation.load(std::memory_order_relaxed) + 1;
    ResetEvent(wakeEvents.job[(next + 1) & 1]);
    pool.generation.fetch_add(1, std::memory_order_release);
    SetEvent(wakeEvents.job[next & 1]);
#else
    pool.generation.fetch_add(1, std::memory_order_release);
#if defined(__linux__)
    pool.generation.notify_all();
#else
    wakeWaiters(jobChannel);
#endif
#endif
}

void finishJob() {
    if (pool.working.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
#if defined(__linux__)
    pool.working.notify_all();
#elif defined(_WIN32)
    SetEvent(wakeEvents.done);
#else
    wakeWaiters(doneChannel);
#endif
}

void waitForHelpers() {
    for (int32_t left; (left = pool.working.load(std::memory_order_acquire)) != 0;) {
#if defined(__linux__)
        pool.working.wait(left, std::memory_order_acquire);
#elif defined(_WIN32)
        // A set left over from a job the main thread did not wait for only
        // sends it round the loop once more.
        WaitForSingleObject(wakeEvents.done, INFINITE);
#else
        waitWhile(pool.working, left, doneChannel);
#endif
    }
}

// Hands the job to every helper.
void startJob(Job job) {
    pool.job = job;
    pool.working.store(static_cast<int32_t>(pool.helpers.size()), std::memory_order_relaxed);
    announceJob();
}

// Any thread, during a search job: every helper stops at its next node.
void stopHelpers() {
    if (pool.helpersStopped.exchange(true, std::memory_order_relaxed)) return;
#if defined(_WIN32)
    SetEvent(wakeEvents.stopped);  // the helpers waiting for their turn go too
#endif
}

// Taking turns (Windows). Wine gives every thread the same priority
// whatever the engine asks for (unless the host lets it raise priorities),
// so a thousand helpers would leave the main thread, which reads "stop"
// and keeps the clock, one turn on a processor in hundreds of
// milliseconds. So the helpers beyond the processors search only while
// they hold one of TurnSeats seats, and wait, asleep, for one otherwise:
// the main thread then shares the processors with few others. On Windows
// itself they run at idle priority besides. A stopped search lets every
// waiting helper go.
void takeSeat(Helper& h) {
#if defined(_WIN32)
    if (!h.takesTurns) return;
    const HANDLE either[2] = {wakeEvents.seats, wakeEvents.stopped};
    h.holdsSeat = WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0;
    h.turnStartUs = nowUs();
#else
    (void)h;
#endif
}

void leaveSeat(Helper& h) {
#if defined(_WIN32)
    if (!h.holdsSeat) return;
    h.holdsSeat = false;
    ReleaseSemaphore(wakeEvents.seats, 1, nullptr);
#else
    (void)h;
#endif
}

#if defined(_WIN32)
// At a helper's checkpoint: a turn that has lasted long enough ends, and
// the helper waits for its next one.
void passTurn(Helper& h) {
    if (!h.holdsSeat || nowUs() - h.turnStartUs < TurnUs) return;
    leaveSeat(h);
    takeSeat(h);
}
#endif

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
    ctx.limits = pool.limits;
    ctx.time = TimeManager{};
    ctx.time.startUs = pool.startUs;
    takeSeat(h);
    findBestMove(ctx);
    leaveSeat(h);
    const uint64_t nodes = ctx.searchNodes + ctx.quiesceNodes;
    // A helper that ended before its part of "go nodes" was spent (by its
    // own depth limit, say) leaves the rest to the others; a stopped one
    // leaves nothing, since the search is over.
    const bool stopped = pool.helpersStopped.load(std::memory_order_relaxed);
    if (ctx.sharesNodeLimit && !stopped && ctx.nodeBudget > nodes) giveBackNodes(ctx.nodeBudget - nodes);
    h.nodes.store(nodes, std::memory_order_relaxed);
}

// The processors this process may run on, to lower the priority of the
// helpers beyond them.
[[maybe_unused]] int32_t processorCount() {
#if defined(__linux__)
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
#elif defined(_WIN32)
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return __builtin_popcountll(static_cast<unsigned long long>(process));
    }
#endif
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// Threads beyond the processors can only take turns with the others, and
// the main thread, which reads "stop" and keeps the clock, would wait for
// its turn behind all of them. Those helpers run at the lowest priority:
// the main thread (and the first helpers, one per processor) then get a
// processor whenever they need one, and the rest search in the time left.
void yieldPriorityBeyondProcessors(int32_t index) {
#if defined(__linux__)
    if (index < processorCount()) return;
    // Linux applies a priority per thread: this one only.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), LowestPriority);
#elif defined(_WIN32)
    if (index < processorCount()) return;
    // Windows runs a thread of idle priority only on a processor that no
    // thread of the normal priorities wants.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
#else
    (void)index;
#endif
}

void helperMain(Helper* h, uint32_t seen) {
    // A context is large (its pawn cache above all): zeroed here, its pages
    // are faulted in by the thread that will use them, and before the first
    // search rather than in it. That is done at the normal priority, so that
    // other programs on a busy machine do not hold up the "readyok" behind it.
    try {
        h->ctx = std::make_unique<Worker>();
        h->ctx->nodesOut = &h->nodes;
        h->ctx->stopSignal = &pool.helpersStopped;
    } catch (const std::bad_alloc&) {
    }
    yieldPriorityBeyondProcessors(h->index);
#if defined(_WIN32)
    h->takesTurns = h->index >= processorCount();
#endif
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
                clearHashPart(h->index, pool.parts);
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
#if defined(_WIN32)
    // At exit, with every helper asleep between jobs: the process's end
    // ends their threads. Under wine, waking a thousand helpers to end and
    // joining them one by one first takes most of a second.
    for (auto& h : helpers) {
        h->thread.detach();
        (void)h.release();
    }
#else
    endHelpersAbove(0);
#endif
}

// Starts up to `count` more helpers and waits until each has its context;
// those the system refused a thread or the memory are left out.
void startHelpers(size_t count) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // Built for a browser without shared memory: no thread can be started.
    (void)count;
    return;
#endif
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

int32_t threadLimit() {
#if defined(__EMSCRIPTEN_PTHREADS__)
    return std::clamp(quendrelThreadLimit(), 1, MaxThreads);
#elif defined(__EMSCRIPTEN__)
    return 1;
#else
    return MaxThreads;
#endif
}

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
    startSearchAge();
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
    pool.limits = ctx.limits;
    // The helpers stop by the main thread's clock, which starts when "go"
    // was read; the main thread refreshes the budget end at its checkpoints
    // (a fail low or a "ponderhit" moves it).
    pool.startUs = ctx.time.startUs;
    pool.deadlineUs.store(budgetEndUs(ctx.time), std::memory_order_relaxed);
    pool.helpersStopped.store(false, std::memory_order_relaxed);
#if defined(_WIN32)
    ResetEvent(wakeEvents.stopped);
#endif
    for (const auto& h : pool.helpers) {
        h->ctx->sharesNodeLimit = sharedLimit;
        h->ctx->nodeBudget = sharedLimit ? takeNodes() : NoNodeLimit;
        h->nodes.store(0, std::memory_order_relaxed);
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
        if (deadlinePassed(pool.deadlineUs.load(std::memory_order_relaxed))) {
            stopHelpers();
            ctx.searching = 0;
        }
#if defined(_WIN32)
        passTurn(*pool.helpers[static_cast<size_t>(ctx.helperIndex - 1)]);
#endif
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

uint64_t totalNodes(const Worker& ctx) {
    const uint64_t own = ctx.searchNodes + ctx.quiesceNodes;
    return ctx.leadsHelpers ? own + helperNodes() : own;
}

void clearHashWithThreads() {
    if (pool.helpers.empty() || !hashNeedsClearing()) {
        clearHash();
        return;
    }
    pool.parts = static_cast<int32_t>(pool.helpers.size()) + 1;
    startJob(Job::ClearTable);
    clearHashPart(0, pool.parts);
    waitForHelpers();
    markHashCleared();
}

}  // namespace quendrel
