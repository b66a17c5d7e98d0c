// Move texts from outside against a fixed set of positions.

#include <cstddef>
#include <cstdint>

#include "app/engine.h"
#include "fuzz_main.h"
#include "movetext_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quendrel::initTables();
    // Independent of the input: every legal move's text reads back as itself.
    quendrel::fuzz::abortOnFault("movetext_fuzz", quendrel::fuzz::checkMoveTextRoundTrips());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    quendrel::fuzz::abortOnFault("movetext_fuzz", quendrel::fuzz::checkMoveTextInput(input));
    return 0;
}
