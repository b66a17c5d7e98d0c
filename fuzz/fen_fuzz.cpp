// FEN text from outside, then a few legal moves made and taken back.

#include <cstddef>
#include <cstdint>

#include "app/engine.h"
#include "fen_check.h"
#include "fuzz_main.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quendrel::initTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    quendrel::fuzz::abortOnFault("fen_fuzz", quendrel::fuzz::checkFenInput(input));
    return 0;
}
