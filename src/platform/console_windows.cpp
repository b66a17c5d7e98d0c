#include "platform/console.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace quendrel::platform {

void prepareOutput() { _setmode(_fileno(stdout), _O_BINARY); }

// A write to a closed pipe fails with an error: there is no signal to ignore.
void surviveClosedOutput() {}

}  // namespace quendrel::platform
