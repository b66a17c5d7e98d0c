#pragma once
// What a parallel search needs from the system: how many threads may run,
// how a helper beyond the processors gives way to the others, and how threads sleep until a counter moves on and are
// woken. One implementation per platform, each in its own file; the build
// compiles the target's own: threading_posix.cpp (Linux's futex and nice
// values), threading_windows.cpp (events, idle priority and turns) and
// threading_web.cpp (the page's allowance of threads). The browser and the
// POSIX systems other than Linux sleep and wake through wake_channel.cpp.
//
// Sleeping until a counter moves on: the helpers until the job counter
// passes the job they did, the main thread until the count of helpers at
// work reaches 0. Linux's futex behind std::atomic's wait never misses a
// wake-up; the waiter tables that stand in for it elsewhere (MinGW's
// libstdc++ among them) can lose one that races with a thread about to
// wait, which leaves the main thread waiting for helpers that are done. On
// Windows the wake-ups go through events: a job is announced on one of two
// manual-reset events, by parity of its number, the other reset first for
// the job after it (so one call wakes every helper, and under wine one trip
// to the wine server does, where the C runtime's condition variable makes
// one for every helper woken); the last helper to finish sets an auto-reset
// event the main thread waits on. Elsewhere a mutex and a condition variable
// for each counter carry the wake-up, the value re-read under the lock.
// Those events, and the mutexes and condition variables, belong to one
// thread pool: its WakeSignals, made with the pool.

#include <atomic>
#include <cstdint>
#include <memory>

namespace quendrel::platform {

// The system objects that carry one thread pool's wake-ups and turns: none
// on Linux, the events and the turns' semaphore on Windows, a mutex and a
// condition variable for each counter elsewhere, defined by
// threading_posix.cpp, threading_windows.cpp and wake_channel.cpp.
struct WakeSignals;
struct WakeSignalsDeleter {
    void operator()(WakeSignals* signals) const;
};
using WakeSignalsHandle = std::unique_ptr<WakeSignals, WakeSignalsDeleter>;

// A pool's signals, made before its first helper starts and freed only
// after its last helper has ended (a pool that leaves its helpers asleep
// for the process's end to stop leaves their signals too: see
// joinHelpersAtExit).
WakeSignalsHandle makeWakeSignals();

// How many threads this build may run at once: no bound natively
// (INT32_MAX), the page's allowance in the browser.
int32_t threadsAllowed();

// The job counter. A helper that did job `seen` sleeps until the counter
// may have moved on (the caller re-reads it; a wake-up may come early).
void sleepUntilNextJob(WakeSignals& signals, const std::atomic<uint32_t>& generation, uint32_t seen);
// Raises the counter (release) and wakes every sleeping helper.
void announceJob(WakeSignals& signals, std::atomic<uint32_t>& generation);

// The count of helpers at work. The main thread sleeps while it reads
// `left` (the caller re-reads it); the last helper to finish, having
// brought it to 0, wakes the main thread.
void sleepWhileHelpersWork(WakeSignals& signals, const std::atomic<int32_t>& working, int32_t left);
void wakeMainThread(WakeSignals& signals, std::atomic<int32_t>& working);

// A helper's turns. Threads beyond the processors can only take turns with
// the others, and the main thread, which reads "stop" and keeps the clock,
// would wait for its turn behind all of them. Where the system lowers a
// thread's priority far enough (Linux's nice values) that is all; on
// Windows a helper beyond the processors also searches only while it holds
// a seat (see threading_windows.cpp). Each helper's record is its own
// thread's.
struct Turns {
    bool takesTurns = false;
    bool holdsSeat = false;
    int64_t turnStartUs = 0;
};

// Called by helper number `index` (from 1) once, before its first job: a
// helper numbered beyond the processors this process may run on gives way
// to the others from then on.
void giveWayBeyondProcessors(int32_t index, Turns& turns);
// Around a helper's search, and at its checkpoints.
void takeTurn(WakeSignals& signals, Turns& turns);
void leaveTurn(WakeSignals& signals, Turns& turns);
void passTurn(WakeSignals& signals, Turns& turns);
// At a search's start, and when it stops: a stopped search lets every
// helper waiting for its turn go.
void openTurns(WakeSignals& signals);
void releaseTurns(WakeSignals& signals);

// Whether the helpers are ended and joined when the process exits (true),
// or left asleep for the process's end to stop (Windows: under wine, waking
// a thousand helpers to end and joining them one by one takes most of a
// second).
bool joinHelpersAtExit();

}  // namespace quendrel::platform
