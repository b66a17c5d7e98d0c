// Cost of move generation as the search and the tools use it: the two
// pseudo-legal stages, the check evasions and checking moves of the
// quiescence search, the legal list of the root, and perft throughput
// (reported as leaves per second).

#include <benchmark/benchmark.h>

#include "board/geometry.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "movegen/checks.h"
#include "movegen/evasions.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "movegen/perft.h"

namespace {

using namespace quendrel;

constexpr const char* Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// White in check from a queen, with captures, blocks and king steps to find.
constexpr const char* InCheck = "7k/1Q6/8/8/1Q2q3/8/R4N2/2B1K3 w - - 0 1";

Position& loaded(const char* fen) {
    static Position pos;
    parseFen(pos, fen);
    return pos;
}

void BM_CapturesAndQuiets(benchmark::State& state) {
    Position& pos = loaded(Kiwipete);
    ScoredMove list[MaxMoves];
    for (auto _ : state) {
        int32_t n = generateCaptures(pos, list, pos.byColour[pos.sideToMove ^ 1]);
        n += generateQuiets(pos, list + n);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CapturesAndQuiets);

void BM_Evasions(benchmark::State& state) {
    Position& pos = loaded(InCheck);
    ScoredMove list[MaxMoves];
    for (auto _ : state) {
        benchmark::DoNotOptimize(generateEvasions(pos, list));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Evasions);

void BM_Checks(benchmark::State& state) {
    Position& pos = loaded(Kiwipete);
    ScoredMove list[MaxMoves];
    const Bitboard targets = ~occupancy(pos);
    for (auto _ : state) {
        benchmark::DoNotOptimize(generateChecks(pos, list, targets));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Checks);

void BM_LegalMoves(benchmark::State& state) {
    Position& pos = loaded(Kiwipete);
    Move list[MaxMoves];
    for (auto _ : state) {
        benchmark::DoNotOptimize(generateLegalMoves(pos, list));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LegalMoves);

void BM_Perft(benchmark::State& state) {
    Position& pos = loaded(state.range(0) == 0 ? StartFen : Kiwipete);
    const int32_t depth = state.range(0) == 0 ? 5 : 4;
    uint64_t leaves = 0;
    for (auto _ : state) leaves += perft(pos, depth);
    state.counters["leaves/s"] = benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsRate);
}
// 0: start position depth 5; 1: Kiwipete depth 4.
BENCHMARK(BM_Perft)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
