#include "core/cpu_check.h"

// This file is compiled for the baseline x86-64 in every tier (the build
// adds the -mno- flags of the tier's extensions), and uses nothing but the C
// library and the compiler's processor query: no inline function that
// another file could have compiled with the tier's instructions.

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quendrel {

namespace {

struct FeatureName {
    uint32_t bit;
    const char* name;
};

// In the order processors gained them, so the oldest missing one is named.
constexpr FeatureName featureNames[] = {
    {CpuSse42, "SSE4.2"}, {CpuPopcnt, "POPCNT"}, {CpuBmi1, "BMI1"},
    {CpuAvx2, "AVX2"},    {CpuBmi2, "BMI2"},
};

}  // namespace

uint32_t requiredCpuFeatures() {
#if defined(QUENDREL_TIER)
    return compiledCpuFeatures;
#else
    return 0;
#endif
}

const char* firstMissingCpuFeature(uint32_t required, uint32_t available) {
    for (const FeatureName& feature : featureNames) {
        if ((required & feature.bit) != 0 && (available & feature.bit) == 0) return feature.name;
    }
    return nullptr;
}

void cpuMismatchMessage(const char* missing, char* out, uint32_t size) {
    // The next tier down that the processor may still run: the AVX2 tier
    // when only BMI2 is missing, else the baseline.
    const bool onlyBmi2 = std::strcmp(missing, "BMI2") == 0;
    const char* other = onlyBmi2 ? "x86-64-avx2 or x86-64" : "x86-64";
    std::snprintf(out, size, "Quendrel: this build needs %s, which this processor lacks; use the %s build",
                  missing, other);
}

#if defined(QUENDREL_TIER) && (defined(__x86_64__) || defined(_M_X64))
namespace {

uint32_t availableCpuFeatures() {
    // Called before the library's own constructors may have run.
    __builtin_cpu_init();
    uint32_t available = 0;
    if (__builtin_cpu_supports("sse4.2")) available |= CpuSse42;
    if (__builtin_cpu_supports("popcnt")) available |= CpuPopcnt;
    if (__builtin_cpu_supports("bmi")) available |= CpuBmi1;
    if (__builtin_cpu_supports("avx2")) available |= CpuAvx2;  // also needs the system's AVX state
    if (__builtin_cpu_supports("bmi2")) available |= CpuBmi2;
    return available;
}

// The first constructor to run (priority 101, before every initialiser
// without one); exits before the tier's code is reached.
__attribute__((constructor(101))) void checkProcessor() {
    const char* missing = firstMissingCpuFeature(requiredCpuFeatures(), availableCpuFeatures());
    if (missing == nullptr) return;
    char line[160];
    cpuMismatchMessage(missing, line, sizeof line);
    std::fputs(line, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

}  // namespace
#endif

}  // namespace quendrel
