#pragma once
// Every reply leaves the process as one write ending in a newline.

#include <string_view>

namespace quendrel {

void sendLine(std::string_view line);

}  // namespace quendrel
