// The one entry point of the benchmark program. The start-up tables and the
// transposition table are built once, as the engine builds them, before any
// benchmark runs.

#include <benchmark/benchmark.h>

#include "app/engine.h"
#include "search/tt.h"

int main(int argc, char** argv) {
    quendrel::initTables();
    quendrel::allocateHash();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
