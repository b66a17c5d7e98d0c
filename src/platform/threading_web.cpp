#include "platform/threading.h"

#include <emscripten.h>

#include "platform/wake_channel.h"

// The worker script gives the module the number of threads its page allows
// (the helpers' workers are that many less one).
EM_JS(int, quendrelThreadLimit, (), { return Module["threadLimit"] | 0; });

namespace quendrel::platform {

int32_t threadsAllowed() {
#if defined(__EMSCRIPTEN_PTHREADS__)
    return quendrelThreadLimit();
#else
    return 1;  // built without shared memory: no thread can be started
#endif
}

void sleepUntilNextJob(const std::atomic<uint32_t>& generation, uint32_t seen) {
    waitWhile(generation, seen, jobChannel());
}

void announceJob(std::atomic<uint32_t>& generation) {
    generation.fetch_add(1, std::memory_order_release);
    wakeWaiters(jobChannel());
}

void sleepWhileHelpersWork(const std::atomic<int32_t>& working, int32_t left) {
    waitWhile(working, left, doneChannel());
}

void wakeMainThread(std::atomic<int32_t>&) { wakeWaiters(doneChannel()); }

// The browser's workers have no priorities to lower.
void giveWayBeyondProcessors(int32_t, Turns&) {}

void takeTurn(Turns&) {}
void leaveTurn(Turns&) {}
void passTurn(Turns&) {}
void openTurns() {}
void releaseTurns() {}

bool joinHelpersAtExit() { return true; }

}  // namespace quendrel::platform
