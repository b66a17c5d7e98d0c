// Search speed: nodes per second of fixed-depth searches over the bench
// positions from cleared tables (search time only), and the cost of one table probe and store
// with the table far larger than the caches, as in a long search.

#include <benchmark/benchmark.h>

#include <memory>

#include "app/engine.h"
#include "search/bench.h"
#include "search/tt.h"
#include "uci/uci.h"

namespace {

using namespace quendrel;

void BM_SearchNodes(benchmark::State& state) {
    auto engine = std::make_unique<Engine>();
    Worker& ctx = engine->main;
    const auto depth = static_cast<int32_t>(state.range(0));
    uint64_t nodes = 0;
    for (auto _ : state) {
        int64_t micros = 0;
        for (int32_t i = 0; i < BenchPositionCount; ++i) {
            const BenchResult r = benchPosition(engine->threads, ctx, benchPositions[i], depth);
            nodes += r.nodes;
            micros += r.searchMicros;
        }
        // Only the searches count; clearing the tables between positions does not.
        state.SetIterationTime(static_cast<double>(micros) / 1e6);
    }
    state.SetItemsProcessed(static_cast<int64_t>(nodes));
}
BENCHMARK(BM_SearchNodes)->Arg(5)->Arg(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// Keys spread over the whole table, so most probes miss the caches.
uint64_t scatteredKey(uint64_t i) { return i * 0x9E3779B97F4A7C15ULL; }

void BM_HashStoreProbe(benchmark::State& state) {
    TranspositionTable table;
    allocateHash(table);
    clearHash(table);
    uint64_t i = 0;
    for (auto _ : state) {
        const uint64_t key = scatteredKey(++i);
        storeHash(table, key, 0, 1, static_cast<int32_t>(i & 15), Exact);
        HashEntry found;
        benchmark::DoNotOptimize(probeHash(table, scatteredKey(i >> 1), found));
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashStoreProbe);

}  // namespace
