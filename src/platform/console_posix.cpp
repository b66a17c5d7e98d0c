#include "platform/console.h"

#include <csignal>

namespace quendrel::platform {

// Standard output writes the bytes it is given.
void prepareOutput() {}

void surviveClosedOutput() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace quendrel::platform
