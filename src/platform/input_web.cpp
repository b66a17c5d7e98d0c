// The browser's input. The engine runs in a Web Worker whose thread never
// returns to its event loop while the command loop runs, so it cannot receive
// messages. The page writes each command into a ring of bytes in a
// SharedArrayBuffer instead (web/src/line-queue.js), and these functions read
// that ring: asking whether bytes wait is two atomic loads, and a blocking
// read sleeps in Atomics.wait until the page writes. The other way, yielding
// to the event loop with Asyncify, would rewrite every function on the path
// from the command loop to the poll, the whole search, into a slower and
// larger one; the queue leaves the search as the native build compiles it, at
// the price of the page needing cross-origin isolation.
//
// The queue is the one input, whatever the descriptor.

#include "platform/input.h"

#include <emscripten.h>

// The worker script hands the module its reader of the page's queue as
// Module.lineInput before the engine starts.
EM_JS(int, quendrelInputWaiting, (), { return Module.lineInput.waiting() ? 1 : 0; });
EM_JS(int, quendrelInputRead, (char* out, int capacity), {
    return Module.lineInput.read(HEAPU8, out, capacity);
});

namespace quendrel::platform {

struct InputSource {};

void InputSourceDeleter::operator()(InputSource* source) const { delete source; }

InputSourceHandle openInput(int) { return InputSourceHandle(new InputSource); }

bool bytesWaiting(InputSource&) { return quendrelInputWaiting() != 0; }

size_t readBytes(InputSource&, char* out, size_t capacity) {
    const int count = quendrelInputRead(out, static_cast<int>(capacity));
    return count > 0 ? static_cast<size_t>(count) : 0;
}

}  // namespace quendrel::platform
