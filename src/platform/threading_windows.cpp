#include "platform/threading.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include <windows.h>

namespace quendrel::platform {

namespace {

// The helpers beyond the processors search in turns, this many at a time,
// each for about this long before it lets the next one in.
constexpr LONG TurnSeats = 1;
constexpr int64_t TurnUs = 10000;

// The monotonic clock's microseconds, as the engine's clock (core/clock.h,
// a floor above this one) reads them.
int64_t steadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The processors this process may run on.
int32_t processorCount() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return __builtin_popcountll(static_cast<unsigned long long>(process));
    }
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

// Plain handles, closed with the pool's signals once its helpers have ended;
// those of a pool whose helpers are left asleep at exit are closed by the
// process's end, after every thread that waits on them has stopped.
struct WakeSignals {
    HANDLE job[2] = {CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE seats = CreateSemaphoreW(nullptr, TurnSeats, TurnSeats, nullptr);  // see takeTurn
    HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);             // set by releaseTurns
};

void WakeSignalsDeleter::operator()(WakeSignals* signals) const {
    for (const HANDLE h : {signals->job[0], signals->job[1], signals->done, signals->seats, signals->stopped}) {
        if (h != nullptr) CloseHandle(h);
    }
    delete signals;
}

WakeSignalsHandle makeWakeSignals() { return WakeSignalsHandle(new WakeSignals); }

int32_t threadsAllowed() { return INT32_MAX; }

void sleepUntilNextJob(WakeSignals& signals, const std::atomic<uint32_t>&, uint32_t seen) {
    WaitForSingleObject(signals.job[(seen + 1) & 1], INFINITE);
}

void announceJob(WakeSignals& signals, std::atomic<uint32_t>& generation) {
    const uint32_t next = generation.load(std::memory_order_relaxed) + 1;
    ResetEvent(signals.job[(next + 1) & 1]);
    generation.fetch_add(1, std::memory_order_release);
    SetEvent(signals.job[next & 1]);
}

// A set left over from a job the main thread did not wait for only sends it
// round its loop once more.
void sleepWhileHelpersWork(WakeSignals& signals, const std::atomic<int32_t>&, int32_t) {
    WaitForSingleObject(signals.done, INFINITE);
}

void wakeMainThread(WakeSignals& signals, std::atomic<int32_t>&) { SetEvent(signals.done); }

// Windows runs a thread of idle priority only on a processor that no thread
// of the normal priorities wants. Wine, though, gives every thread the same
// priority whatever the engine asks for (unless the host lets it raise
// priorities), so a thousand helpers would leave the main thread one turn
// on a processor in hundreds of milliseconds. So the helpers beyond the
// processors search only while they hold one of TurnSeats seats, and wait,
// asleep, for one otherwise: the main thread then shares the processors with
// few others.
void giveWayBeyondProcessors(int32_t index, Turns& turns) {
    if (index < processorCount()) return;
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    turns.takesTurns = true;
}

void takeTurn(WakeSignals& signals, Turns& turns) {
    if (!turns.takesTurns) return;
    const HANDLE either[2] = {signals.seats, signals.stopped};
    turns.holdsSeat = WaitForMultipleObjects(2, either, FALSE, INFINITE) == WAIT_OBJECT_0;
    turns.turnStartUs = steadyUs();
}

void leaveTurn(WakeSignals& signals, Turns& turns) {
    if (!turns.holdsSeat) return;
    turns.holdsSeat = false;
    ReleaseSemaphore(signals.seats, 1, nullptr);
}

// A turn that has lasted long enough ends, and the helper waits for its next.
void passTurn(WakeSignals& signals, Turns& turns) {
    if (!turns.holdsSeat || steadyUs() - turns.turnStartUs < TurnUs) return;
    leaveTurn(signals, turns);
    takeTurn(signals, turns);
}

void openTurns(WakeSignals& signals) { ResetEvent(signals.stopped); }

// The helpers waiting for their turn go too.
void releaseTurns(WakeSignals& signals) { SetEvent(signals.stopped); }

// At exit, with every helper asleep between jobs, the process's end ends
// their threads.
bool joinHelpersAtExit() { return false; }

}  // namespace quendrel::platform
