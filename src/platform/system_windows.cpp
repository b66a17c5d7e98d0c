/*
 * Supplies the system name that a Windows build reports.
 */
#include "platform/system.h"

namespace quendrel::platform {

const char* systemName() { return "windows"; }

}  // namespace quendrel::platform
