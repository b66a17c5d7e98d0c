// The sleeps and wake-ups of threading.h carried by a mutex and a condition
// variable for each counter, the value re-read under the lock: for the
// systems without a futex behind std::atomic's wait, the browser and the
// POSIX systems other than Linux. Linux (threading_posix.cpp) and Windows
// (threading_windows.cpp) have their own: every build compiles this file,
// which is empty for those two.

#include "platform/threading.h"

#if !defined(__linux__) && !defined(_WIN32)

#include <condition_variable>
#include <mutex>

namespace quendrel::platform {

namespace {

struct WakeChannel {
    std::mutex lock;
    std::condition_variable changed;
};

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

}  // namespace

// A pool's channels: one for the job counter, one for the count of helpers
// at work.
struct WakeSignals {
    WakeChannel job;
    WakeChannel done;
};

void WakeSignalsDeleter::operator()(WakeSignals* signals) const { delete signals; }

WakeSignalsHandle makeWakeSignals() { return WakeSignalsHandle(new WakeSignals); }

void sleepUntilNextJob(WakeSignals& signals, const std::atomic<uint32_t>& generation, uint32_t seen) {
    waitWhile(generation, seen, signals.job);
}

void announceJob(WakeSignals& signals, std::atomic<uint32_t>& generation) {
    generation.fetch_add(1, std::memory_order_release);
    wakeWaiters(signals.job);
}

void sleepWhileHelpersWork(WakeSignals& signals, const std::atomic<int32_t>& working, int32_t left) {
    waitWhile(working, left, signals.done);
}

void wakeMainThread(WakeSignals& signals, std::atomic<int32_t>&) { wakeWaiters(signals.done); }

}  // namespace quendrel::platform

#endif
