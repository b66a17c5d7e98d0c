#include "platform/console.h"

namespace quendrel::platform {

// Standard output writes the bytes it is given.
void prepareOutput() {}

}  // namespace quendrel::platform
