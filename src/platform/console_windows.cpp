#include "platform/console.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace quendrel::platform {

void prepareOutput() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace quendrel::platform
