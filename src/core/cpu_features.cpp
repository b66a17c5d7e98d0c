#include "core/cpu_check.h"

// Compiled with the library's flags: a release tier's -m options (facts.txt)
// turn on the compiler's macros for the extensions they allow, and the
// processor check asks the processor for the same.

namespace quendrel {

extern const uint32_t compiledCpuFeatures = 0
#if defined(__SSE4_2__)
                                            | CpuSse42
#endif
#if defined(__POPCNT__)
                                            | CpuPopcnt
#endif
#if defined(__BMI__)
                                            | CpuBmi1
#endif
#if defined(__AVX2__)
                                            | CpuAvx2
#endif
#if defined(__BMI2__)
                                            | CpuBmi2
#endif
    ;

}  // namespace quendrel
