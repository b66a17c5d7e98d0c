#include "platform/redirect.h"

namespace quendrel::platform {

// Nothing is redirected here: the checks that need it are skipped.
bool redirectSupported() { return false; }

bool startOutputCapture(OutputCapture&) { return false; }
std::optional<std::string> takeCapturedOutput(OutputCapture&) { return std::nullopt; }
void endOutputCapture(OutputCapture&) {}

bool openInputPipe(const std::string&, InputPipe&) { return false; }
void closeInputPipe(InputPipe&) {}

}  // namespace quendrel::platform
