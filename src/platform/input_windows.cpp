// The Windows input. A GUI hands the engine an anonymous pipe, which is
// polled with PeekNamedPipe; a person at a console types lines, and a line is
// waiting once a key-down Enter is among the console's pending events; a file
// or the null device never blocks. A handle that cannot be polled (wine hands
// a Unix pipe over as one) is read by a helper thread that only moves bytes
// into a queue: the search still runs on the one main thread.

#include "platform/input.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <io.h>
#include <windows.h>

namespace quendrel::platform {

namespace {

enum class Source : int32_t {
    Pipe,     // PeekNamedPipe tells how many bytes wait
    Console,  // an interactive console: wait for a whole line
    File,     // a disk file or the null device: reads never block
    Relayed,  // cannot be polled: read by the helper thread
};

constexpr size_t RelayChunkBytes = 4096;
// Pending console events looked at for a finished line, at most.
constexpr DWORD ConsolePeekRecords = 128;
// Asking a pipe or a console whether input waits is a system call, and under
// wine a round trip to another process (60 to 130 microseconds): after an
// empty answer the next question waits this long, which costs a search
// nothing and delays "stop" by at most this much.
constexpr int64_t QuietPollMs = 5;

// The monotonic clock's milliseconds, as the engine's clock (core/clock.h,
// a floor above this one) reads them.
int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The helper thread's queue of bytes read but not yet taken.
struct Relay {
    std::mutex lock;
    std::condition_variable arrived;
    std::string bytes;
    bool ended = false;
};

}  // namespace

struct InputSource {
    HANDLE handle = INVALID_HANDLE_VALUE;
    Source source = Source::File;
    Relay* relay = nullptr;
    int64_t quietSinceMs = 0;  // when a pipe or console last had nothing
    bool quiet = false;
};

namespace {

void relayLoop(HANDLE handle, Relay* relay) {
    char chunk[RelayChunkBytes];
    while (true) {
        DWORD count = 0;
        const bool ok = ReadFile(handle, chunk, sizeof chunk, &count, nullptr) != 0;
        std::lock_guard<std::mutex> guard(relay->lock);
        if (!ok || count == 0) {
            relay->ended = true;
            relay->arrived.notify_all();
            return;
        }
        relay->bytes.append(chunk, count);
        relay->arrived.notify_all();
    }
}

// How this handle can be read without blocking the search.
Source classify(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return Source::File;
    switch (GetFileType(handle)) {
        case FILE_TYPE_PIPE: {
            DWORD available = 0;
            if (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) return Source::Pipe;
            // A pipe already closed by the writer reads as the end of input.
            return GetLastError() == ERROR_BROKEN_PIPE ? Source::Pipe : Source::Relayed;
        }
        case FILE_TYPE_CHAR: {
            DWORD mode = 0;
            return GetConsoleMode(handle, &mode) ? Source::Console : Source::File;
        }
        case FILE_TYPE_DISK:
            return Source::File;
        default:
            return Source::Relayed;
    }
}

bool isLineEvent(const INPUT_RECORD& record) {
    return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
           record.Event.KeyEvent.uChar.UnicodeChar == L'\r';
}

// A console read returns only when a line is finished, so a line waits once
// Enter is pending. Mouse, focus and resize events ahead of the keys are
// dropped (a line read ignores them anyway) so they cannot hide the Enter.
bool consoleLineWaiting(HANDLE console) {
    INPUT_RECORD records[ConsolePeekRecords];
    while (true) {
        DWORD pending = 0;
        if (!GetNumberOfConsoleInputEvents(console, &pending)) return true;
        if (pending == 0) return false;
        DWORD seen = 0;
        if (!PeekConsoleInputW(console, records, ConsolePeekRecords, &seen)) return true;
        for (DWORD i = 0; i < seen; ++i) {
            if (isLineEvent(records[i])) return true;
        }
        DWORD leading = 0;
        while (leading < seen && records[leading].EventType != KEY_EVENT) ++leading;
        if (leading == 0) return false;
        DWORD dropped = 0;
        if (!ReadConsoleInputW(console, records, leading, &dropped)) return true;
    }
}

// Whether a pipe or console has input now, asking the system.
bool systemSaysWaiting(const InputSource& input) {
    if (input.source == Source::Console) return consoleLineWaiting(input.handle);
    DWORD available = 0;
    if (!PeekNamedPipe(input.handle, nullptr, 0, nullptr, &available, nullptr)) return true;
    return available > 0;
}

}  // namespace

void InputSourceDeleter::operator()(InputSource* source) const { delete source; }

// Set up when the descriptor is first read (before any search: the command
// loop reads its first line blocking). The helper thread and its queue, once
// started, live to the end of the process: the thread may be blocked in a
// read that nothing cancels, and the process ending stops it, so the queue is
// never destroyed under it, not even with the source that started it.
InputSourceHandle openInput(int fd) {
    InputSourceHandle input(new InputSource);
    input->handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    input->source = classify(input->handle);
    if (input->source == Source::Relayed) {
        input->relay = new Relay;
        std::thread(relayLoop, input->handle, input->relay).detach();
    }
    return input;
}

bool bytesWaiting(InputSource& input) {
    switch (input.source) {
        case Source::Pipe:
        case Source::Console: {
            const int64_t now = steadyMs();
            if (input.quiet && now - input.quietSinceMs < QuietPollMs) return false;
            input.quiet = !systemSaysWaiting(input);
            input.quietSinceMs = now;
            return !input.quiet;
        }
        case Source::File:
            return true;
        case Source::Relayed: {
            std::lock_guard<std::mutex> guard(input.relay->lock);
            return !input.relay->bytes.empty() || input.relay->ended;
        }
    }
    return true;
}

size_t readBytes(InputSource& input, char* out, size_t capacity) {
    if (input.source == Source::Relayed) {
        Relay& relay = *input.relay;
        std::unique_lock<std::mutex> guard(relay.lock);
        relay.arrived.wait(guard, [&relay] { return !relay.bytes.empty() || relay.ended; });
        const size_t count = relay.bytes.size() < capacity ? relay.bytes.size() : capacity;
        relay.bytes.copy(out, count);
        relay.bytes.erase(0, count);
        return count;
    }
    if (input.handle == INVALID_HANDLE_VALUE || input.handle == nullptr) return 0;
    DWORD count = 0;
    if (!ReadFile(input.handle, out, static_cast<DWORD>(capacity), &count, nullptr)) return 0;
    return count;
}

}  // namespace quendrel::platform
