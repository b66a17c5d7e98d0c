// Whole command sessions read by the engine's own line reader through a
// pipe, with the input polled during searches as the command loop does.

#include <cstddef>
#include <cstdint>

#include "app/engine.h"
#include "fuzz_main.h"
#include "uci_check.h"

namespace {

// Large: a static, not a stack frame.
quendrel::Engine context;
// Every reply is read back and checked; nothing reaches the terminal.
quendrel::fuzz::ReplyCapture* replies = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quendrel::initTables();
    // libFuzzer reports on standard error, so standard output is free.
    replies = new quendrel::fuzz::ReplyCapture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    quendrel::fuzz::abortOnFault("uci_live_fuzz", quendrel::fuzz::checkLiveUciInput(context, input, replies));
    return 0;
}
