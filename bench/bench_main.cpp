// The one entry point of the benchmark program. The start-up tables are
// built once, as the engine builds them, before any benchmark runs; each
// benchmark that searches makes its own engine or table.

#include <benchmark/benchmark.h>

#include "app/engine.h"

int main(int argc, char** argv) {
    quendrel::initTables();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
