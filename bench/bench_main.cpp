// The one entry point of the benchmark program; each benchmark file builds
// the tables it needs itself.

#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
