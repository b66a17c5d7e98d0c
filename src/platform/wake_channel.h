#pragma once
// The wake-up of a counter carried by a mutex and a condition variable, for
// the systems without a futex behind std::atomic's wait (see threading.h):
// used by threading_posix.cpp away from Linux and by threading_web.cpp.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace quendrel::platform {

struct WakeChannel {
    std::mutex lock;
    std::condition_variable changed;
};

template <typename T>
void waitWhile(const std::atomic<T>& value, T old, WakeChannel& channel) {
    std::unique_lock lock(channel.lock);
    channel.changed.wait(lock, [&] { return value.load(std::memory_order_acquire) != old; });
}

inline void wakeWaiters(WakeChannel& channel) {
    // Taking the lock orders the change before any waiter's next look.
    { std::lock_guard lock(channel.lock); }
    channel.changed.notify_all();
}

// The channels of the job counter and of the count of helpers at work, made
// on first use and never destroyed: the thread pool, whose destructor ends
// its helpers through them at exit, lives in another file, and the order in
// which the two files' objects are destroyed is not defined.
inline WakeChannel& jobChannel() {
    static auto* channel = new WakeChannel;
    return *channel;
}

inline WakeChannel& doneChannel() {
    static auto* channel = new WakeChannel;
    return *channel;
}

}  // namespace quendrel::platform
