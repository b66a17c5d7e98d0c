#include "core/version.h"

#include "platform/system.h"

// The build passes the project version; a bare compile still builds.
#ifndef QUENDREL_VERSION
#define QUENDREL_VERSION "unknown"
#endif

namespace quendrel {

namespace {

// The extensions that change the code this engine compiles to, in the order
// processors gained them. Each is known only through the compiler's macros.
constexpr const char* cpuFeatures[] = {
#if defined(__SSE4_2__)
    "sse4.2",
#endif
#if defined(__POPCNT__)
    "popcnt",
#endif
#if defined(__BMI__)
    "bmi",
#endif
#if defined(__BMI2__)
    "bmi2",
#endif
#if defined(__AVX2__)
    "avx2",
#endif
#if defined(__AVX512F__)
    "avx512f",
#endif
    nullptr,
};

[[maybe_unused]] constexpr const char* architecture() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x86-64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__wasm__)
    return "wasm32";
#else
    return "unknown-cpu";
#endif
}

std::string compilerName() {
#if defined(__clang__)
    return "clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
           std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
    return "gcc " __VERSION__;
#else
    return "unknown compiler";
#endif
}

std::string featureList() {
    std::string list;
    for (const char* const* feature = cpuFeatures; *feature != nullptr; ++feature) {
        if (!list.empty()) list += ' ';
        list += *feature;
    }
    return list;
}

}  // namespace

std::string cpuTarget() {
    const std::string features = featureList();
#if defined(QUENDREL_NATIVE_BUILD)
    return features.empty() ? std::string("native") : "native: " + features;
#elif defined(QUENDREL_TIER)
    // A release tier names itself, so a user can tell the downloads apart.
    if (features.empty()) return QUENDREL_TIER " (portable)";
    return QUENDREL_TIER ": " + features;
#else
    if (features.empty()) return std::string(architecture()) + " (portable)";
    return std::string(architecture()) + ": " + features;
#endif
}

// The name GUIs have long known the engine by; it stays as it is whatever
// the release number, which the build details carry. Its last word names
// the processor the build runs on, as engine lists tell builds apart: "x64"
// for every x86-64 build (the name the x86 releases have always had).
const char* engineName() {
#if defined(__x86_64__) || defined(_M_X64)
    return "Quendrel v2.20 x64";
#elif defined(__aarch64__)
    return "Quendrel v2.20 aarch64";
#elif defined(__wasm__)
    return "Quendrel v2.20 wasm";
#else
    return "Quendrel v2.20 unknown-cpu";
#endif
}

std::string versionLine() {
    return std::string(engineName()) + " " QUENDREL_VERSION " " + cpuTarget() + ", " + platform::systemName() +
           ", " + compilerName();
}

}  // namespace quendrel
