#include "platform/system.h"

namespace quendrel::platform {

const char* systemName() { return "browser"; }

// Left to the system here.
std::vector<int32_t> pinToOneProcessor() { return {}; }
void restoreProcessors(const std::vector<int32_t>&) {}

}  // namespace quendrel::platform
