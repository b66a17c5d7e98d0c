#include "platform/console.h"

namespace quendrel::platform {

// The worker passes each line of standard output on to the page as it is.
void prepareOutput() {}

}  // namespace quendrel::platform
