#include "platform/threading.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace quendrel::platform {

#if defined(__linux__)
// The futex behind std::atomic's wait needs no object of its own.
struct WakeSignals {};

void WakeSignalsDeleter::operator()(WakeSignals* signals) const { delete signals; }

WakeSignalsHandle makeWakeSignals() { return WakeSignalsHandle(new WakeSignals); }
#endif

namespace {

#if defined(__linux__)
constexpr int LowestPriority = 19;  // the highest nice value

// The processors this process may run on.
int32_t processorCount() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}
#endif

}  // namespace

int32_t threadsAllowed() { return INT32_MAX; }

#if defined(__linux__)
void sleepUntilNextJob(WakeSignals&, const std::atomic<uint32_t>& generation, uint32_t seen) {
    generation.wait(seen, std::memory_order_acquire);
}

void announceJob(WakeSignals&, std::atomic<uint32_t>& generation) {
    generation.fetch_add(1, std::memory_order_release);
    generation.notify_all();
}

void sleepWhileHelpersWork(WakeSignals&, const std::atomic<int32_t>& working, int32_t left) {
    working.wait(left, std::memory_order_acquire);
}

void wakeMainThread(WakeSignals&, std::atomic<int32_t>& working) { working.notify_all(); }

// Linux applies a priority per thread: this one only.
void giveWayBeyondProcessors(int32_t index, Turns&) {
    if (index < processorCount()) return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), LowestPriority);
}
#else
// The sleeps and wake-ups, and their signals, are wake_channel.cpp's. No
// priority is lowered here.
void giveWayBeyondProcessors(int32_t, Turns&) {}
#endif

// Every helper runs whenever the system gives it a processor.
void takeTurn(WakeSignals&, Turns&) {}
void leaveTurn(WakeSignals&, Turns&) {}
void passTurn(WakeSignals&, Turns&) {}
void openTurns(WakeSignals&) {}
void releaseTurns(WakeSignals&) {}

bool joinHelpersAtExit() { return true; }

}  // namespace quendrel::platform
