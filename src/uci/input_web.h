#pragma once
// The browser form of the two operations the line input is built on. The
// engine runs in a Web Worker whose thread never returns to its event loop
// while the command loop runs, so it cannot receive messages. The page
// writes each command into a ring of bytes in a SharedArrayBuffer instead
// (web/src/line-queue.js), and these functions read that ring: asking
// whether bytes wait is two atomic loads, and a blocking read sleeps in
// Atomics.wait until the page writes. The other way, yielding to the event
// loop with Asyncify, would rewrite every function on the path from the
// command loop to the poll, the whole search, into a slower and larger one;
// the queue leaves the search as the native build compiles it, at the price
// of the page needing cross-origin isolation.
//
// Compiled only by Emscripten; elsewhere the file is empty.

#if defined(__EMSCRIPTEN__)

#include <cstddef>

namespace quendrel::web {

// True when a read would not block (data, or the page closed the queue).
bool bytesWaiting();

// Blocks until some bytes arrive; the count, or 0 once the queue is closed.
size_t readBytes(char* out, size_t capacity);

}  // namespace quendrel::web

#endif
