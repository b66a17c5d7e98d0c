// Mean cost of one static evaluation over a varied set of positions, with
// the pawn table warm (every structure already cached), as in a search where
// most pawn probes hit.

#include <benchmark/benchmark.h>

#include <vector>

#include "board/geometry.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"

namespace {

using namespace quendrel;

// Measures the whole evaluation and its pawn part alone over the same boards, parsed once before
// timing. The set runs from the opening to bare pawn endings because the cost depends on the men
// present. Both benchmarks take one position per iteration in turn, so the reported time is an
// average over the set. The first goes through a filled PawnTable, while the second calls
// computePawnEntry directly.
const char* const BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r2qkb1r/ppp2ppp/2n1bn2/3pp3/8/1P3NP1/PBPPPPBP/RN1QK2R w KQkq - 0 6",
    "2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/P4PPP/R2QR1K1 b - - 0 14",
    "r4rk1/pp3ppp/2p5/8/3P4/6P1/PP3PKP/R4R2 b - - 0 20",
    "2r3k1/5pp1/7p/8/8/6P1/5PKP/2R5 w - - 0 30",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/1p3k2/p1p5/P1P5/1P4p1/6P1/5K2/8 w - - 0 40",
    "8/8/4k3/P7/8/8/8/7K w - - 0 1",
    "6k1/5ppp/8/8/8/8/1p3PPP/6K1 w - - 0 1",
};

std::vector<Position> loadBenchPositions() {
    std::vector<Position> positions(std::size(BenchPositions));
    for (size_t i = 0; i < positions.size(); ++i) parseFen(positions[i], BenchPositions[i]);
    return positions;
}

void BM_Evaluate(benchmark::State& state) {
    const std::vector<Position> positions = loadBenchPositions();
    static PawnTable pawns;
    // The table is static and the library may call this function several times while it settles
    // the iteration count, so each call has to start from an empty table.
    clearPawnTable(pawns);
    PlyEntry entry{};
    // This untimed pass stores the pawn structures that the loop below will look up.
    for (const Position& pos : positions) evaluate(pos, pawns, entry);

    size_t next = 0;
    for (auto _ : state) {
        const bool illegal = evaluate(positions[next], pawns, entry);
        benchmark::DoNotOptimize(illegal);
        // The scores come back through entry, so it must count as used as well as the return
        // value.
        benchmark::DoNotOptimize(entry);
        // With 16 positions the index goes from 15 back to 0.
        if (++next == positions.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Evaluate);

}  // namespace

namespace {

// What a pawn-table miss costs: the structure computed from scratch.
void BM_ComputePawnEntry(benchmark::State& state) {
    const std::vector<Position> positions = loadBenchPositions();
    size_t next = 0;
    for (auto _ : state) {
        // No table is involved, so a position met again on the next round costs the full
        // computation again.
        const PawnEntry e = computePawnEntry(positions[next]);
        benchmark::DoNotOptimize(e);
        if (++next == positions.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputePawnEntry);

}  // namespace
