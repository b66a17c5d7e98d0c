#pragma once
// The processor check of a release tier. A binary built for AVX2 or BMI2
// would die with an illegal instruction on a processor without them, often
// before main (the compiler may use them in any static initialiser). So the
// check runs as the first constructor of the program, in a file compiled for
// the baseline x86-64 whatever the tier, and a processor that lacks a
// feature gets one line naming it and an exit with an error.

#include <cstdint>

namespace quendrel {

// The instruction-set extensions a tier may need, as bits.
enum CpuFeature : uint32_t {
    CpuSse42 = 1u << 0,
    CpuPopcnt = 1u << 1,
    CpuBmi1 = 1u << 2,
    CpuAvx2 = 1u << 3,
    CpuBmi2 = 1u << 4,
};

// The features the library was compiled to use, as the compiler's macros
// say (src/core/cpu_features.cpp, compiled with the library's flags):
// constant data, so that reading it runs none of the tier's instructions.
extern const uint32_t compiledCpuFeatures;

// The features a release tier checks the processor for: those it was
// compiled to use (0 for a build that is not a tier).
uint32_t requiredCpuFeatures();

// The first feature of `required` that `available` lacks, as the name the
// processor's documentation gives it ("AVX2"), or nullptr when none is.
const char* firstMissingCpuFeature(uint32_t required, uint32_t available);

// The one line said when a feature is missing, without its line end:
// "Quendrel: this build needs BMI2, which this processor lacks; use the
// x86-64-avx2 build". Writes at most `size` bytes including the terminator.
void cpuMismatchMessage(const char* missing, char* out, uint32_t size);

}  // namespace quendrel
