#pragma once
// Catches what the engine writes to standard output, so that the replies to
// each command can be checked. Standard output is pointed at a temporary
// file for the capture's lifetime; take() hands over everything written
// since the previous take() and empties the file. Where standard output
// cannot be redirected (platform/redirect.h), nothing is captured and take()
// answers nullopt, so the reply checks are skipped.

#include <optional>
#include <string>

#include "platform/redirect.h"

namespace quendrel::fuzz {

class ReplyCapture {
public:
    ReplyCapture() { platform::startOutputCapture(capture_); }
    ~ReplyCapture() { platform::endOutputCapture(capture_); }
    ReplyCapture(const ReplyCapture&) = delete;
    ReplyCapture& operator=(const ReplyCapture&) = delete;

    // False where nothing can be captured.
    bool active() const { return capture_.file != nullptr; }

    std::optional<std::string> take() { return platform::takeCapturedOutput(capture_); }

private:
    platform::OutputCapture capture_;
};

}  // namespace quendrel::fuzz
