#include "platform/threading.h"

#include <emscripten.h>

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

// The sleeps and wake-ups, and their signals, are wake_channel.cpp's.

// The browser's workers have no priorities to lower.
void giveWayBeyondProcessors(int32_t, Turns&) {}

void takeTurn(WakeSignals&, Turns&) {}
void leaveTurn(WakeSignals&, Turns&) {}
void passTurn(WakeSignals&, Turns&) {}
void openTurns(WakeSignals&) {}
void releaseTurns(WakeSignals&) {}

bool joinHelpersAtExit() { return true; }

}  // namespace quendrel::platform
