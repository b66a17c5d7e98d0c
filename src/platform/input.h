#pragma once
// The two operations the line input (uci/input.h) is built on, one per
// platform, each in its own file; the build compiles the target's own:
// input_posix.cpp (poll and read), input_windows.cpp (pipes, consoles and
// files, each polled its own way) and input_web.cpp (the page's shared queue,
// which is the browser build's one input, whatever the descriptor).

#include <cstddef>

namespace quendrel::platform {

// True when a read would not block (data, end of input or an error).
bool bytesWaiting(int fd);

// Blocks until some bytes arrive; the count, or 0 at end of input or error.
size_t readBytes(int fd, char* out, size_t capacity);

}  // namespace quendrel::platform
