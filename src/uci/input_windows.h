#pragma once
// The Windows form of the two operations the line input is built on. A GUI
// hands the engine an anonymous pipe, which is polled with PeekNamedPipe; a
// person at a console types lines, and a line is waiting once a key-down
// Enter is among the console's pending events; a file or the null device
// never blocks. A handle that cannot be polled (wine hands a Unix pipe over
// as one) is read by a helper thread that only moves bytes into a queue: the
// search still runs on the one main thread.
//
// Compiled only for Windows; on other systems the file is empty.

#if defined(_WIN32)

#include <cstddef>

namespace quendrel::windows {

// True when a read would not block (data, end of input or an error).
bool bytesWaiting(int fd);

// Blocks until some bytes arrive; the count, or 0 at end of input or error.
size_t readBytes(int fd, char* out, size_t capacity);

}  // namespace quendrel::windows

#endif
