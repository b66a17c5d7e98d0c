#include "uci/input_web.h"

#if defined(__EMSCRIPTEN__)

#include <emscripten.h>

// The worker script hands the module its reader of the page's queue as
// Module.lineInput before the engine starts.
EM_JS(int, quendrelInputWaiting, (), { return Module.lineInput.waiting() ? 1 : 0; });
EM_JS(int, quendrelInputRead, (char* out, int capacity), {
    return Module.lineInput.read(HEAPU8, out, capacity);
});

namespace quendrel::web {

bool bytesWaiting() { return quendrelInputWaiting() != 0; }

size_t readBytes(char* out, size_t capacity) {
    const int count = quendrelInputRead(out, static_cast<int>(capacity));
    return count > 0 ? static_cast<size_t>(count) : 0;
}

}  // namespace quendrel::web

#endif
