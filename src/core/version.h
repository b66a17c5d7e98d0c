#pragma once
// Who the engine is and what this executable was built for, as "quendrel
// --version" reports it: the engine's name (with the project version), the
// CPU target (the instruction-set extensions the compiler was allowed to
// use), the operating system and the compiler.

#include <string>

namespace quendrel {

// "x86-64 (portable)" for the baseline build, "native: popcnt bmi bmi2 avx2"
// for a -march=native build on a machine with those extensions, and a release
// tier's name first: "x86-64-bmi2: sse4.2 popcnt bmi bmi2 avx2".
std::string cpuTarget();

// The name the engine gives itself to a GUI ("id name ..."): "Quendrel
// v2.20 x64" on x86-64, "... aarch64" and "... wasm" on those processors.
const char* engineName();

// One line, the name first, then the release and the build:
// "Quendrel v2.20 x64 2.20.0 x86-64 (portable), linux, gcc 12.2.0".
std::string versionLine();

}  // namespace quendrel
