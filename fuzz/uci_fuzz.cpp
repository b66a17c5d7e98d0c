// Whole command sessions through the UCI command handler.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_main.h"
#include "uci/engine.h"
#include "uci_check.h"

namespace {

// Large: a static, not a stack frame.
quendrel::EngineContext context;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quendrel::initTables();
    quendrel::fuzz::prepareUciSessions();
    // "bestmove", "readyok" and "info string" lines go nowhere; libFuzzer
    // reports on standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::perror("uci_fuzz: /dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    quendrel::fuzz::abortOnFault("uci_fuzz", quendrel::fuzz::checkUciInput(context, input));
    return 0;
}
