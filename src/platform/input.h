#pragma once
// The two operations the line input (uci/input.h) is built on, one per
// platform, each in its own file; the build compiles the target's own:
// input_posix.cpp (poll and read), input_windows.cpp (pipes, consoles and
// files, each polled its own way) and input_web.cpp (the page's shared queue,
// which is the browser build's one input, whatever the descriptor).

#include <cstddef>
#include <memory>

namespace quendrel::platform {

// What the platform keeps about a descriptor it reads: on Windows its
// handle, how it is polled and the relay thread's queue; elsewhere the
// descriptor alone (in the browser not even that). Each platform's file
// defines it.
struct InputSource;
struct InputSourceDeleter {
    void operator()(InputSource* source) const;
};
using InputSourceHandle = std::unique_ptr<InputSource, InputSourceDeleter>;

// Sets up the reading of fd, before its first read.
InputSourceHandle openInput(int fd);

// True when a read would not block (data, end of input or an error).
bool bytesWaiting(InputSource& source);

// Blocks until some bytes arrive; the count, or 0 at end of input or error.
size_t readBytes(InputSource& source, char* out, size_t capacity);

}  // namespace quendrel::platform
