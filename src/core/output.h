#pragma once
// Every reply leaves the process as one write ending in a newline.

#include <string_view>

namespace quendrel {

void sendLine(std::string_view line);

// "info string <text>": what the engine has to tell the user about a
// command it refused, changed or could only partly carry out.
void sendInfo(std::string_view text);

}  // namespace quendrel
