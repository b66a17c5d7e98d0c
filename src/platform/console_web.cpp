#include "platform/console.h"

#include <csignal>

namespace quendrel::platform {

// The worker passes each line of standard output on to the page as it is.
void prepareOutput() {}

void surviveClosedOutput() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace quendrel::platform
