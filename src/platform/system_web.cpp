#include "platform/system.h"

namespace quendrel::platform {

const char* systemName() { return "browser"; }

}  // namespace quendrel::platform
