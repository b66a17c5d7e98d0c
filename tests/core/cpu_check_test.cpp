// The processor check of the release tiers, with forged feature sets: the
// feature named is the oldest one missing, and the message points to a build
// the processor can run. (The check of the real processor is run by
// .ci/release, under an emulated processor without BMI2 and AVX2.)

#include "core/cpu_check.h"

#include <gtest/gtest.h>

#include <string>

namespace quendrel {
namespace {

constexpr uint32_t Avx2Tier = CpuSse42 | CpuPopcnt | CpuBmi1 | CpuAvx2;
constexpr uint32_t Bmi2Tier = Avx2Tier | CpuBmi2;

TEST(CpuCheck, NamesTheOldestMissingFeature) {
    struct Case {
        uint32_t required;
        uint32_t available;
        const char* missing;  // nullptr: the build runs
    };
    const Case cases[] = {
        {0, 0, nullptr},                                 // the baseline runs anywhere
        {Bmi2Tier, Bmi2Tier, nullptr},                   // exactly the tier's features
        {Avx2Tier, Bmi2Tier | (1u << 20), nullptr},      // more than the tier needs
        {Bmi2Tier, Avx2Tier, "BMI2"},                    // Zen-less AVX2 processor
        {Bmi2Tier, CpuSse42 | CpuPopcnt, "BMI1"},        // Nehalem
        {Avx2Tier, CpuSse42 | CpuPopcnt | CpuBmi1 | CpuBmi2, "AVX2"},  // AVX2 off in the system
        {Bmi2Tier, 0, "SSE4.2"},                         // Core 2
        {Avx2Tier, CpuSse42 | CpuBmi1 | CpuAvx2, "POPCNT"},
    };
    for (const Case& c : cases) {
        const char* missing = firstMissingCpuFeature(c.required, c.available);
        if (c.missing == nullptr) {
            EXPECT_EQ(missing, nullptr) << c.required << " " << c.available;
        } else {
            ASSERT_NE(missing, nullptr) << c.missing;
            EXPECT_STREQ(missing, c.missing);
        }
    }
}

TEST(CpuCheck, MessageIsOneLineNamingFeatureAndBuild) {
    char line[160];
    cpuMismatchMessage("BMI2", line, sizeof line);
    EXPECT_STREQ(line, "Quendrel: this build needs BMI2, which this processor lacks; use the x86-64-avx2 or x86-64 build");
    cpuMismatchMessage("AVX2", line, sizeof line);
    EXPECT_STREQ(line, "Quendrel: this build needs AVX2, which this processor lacks; use the x86-64 build");
    // A short buffer is cut, never overrun.
    char shortLine[12];
    cpuMismatchMessage("AVX2", shortLine, sizeof shortLine);
    EXPECT_EQ(std::string(shortLine), "Quendrel: t");
}

}  // namespace
}  // namespace quendrel
