// Cost of the board primitives the search leans on at every node: making and
// taking back a move, the attack query behind every check test, the exchange
// evaluation, and loading a FEN.

#include <benchmark/benchmark.h>

#include <vector>

#include "board/attacks.h"
#include "board/geometry.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/zobrist.h"

namespace {

using namespace quendrel;

// Times single board operations on positions that are parsed before the loop starts; only the FEN
// benchmark parses inside it. Operations that change the board are paired with their inverse, so
// every iteration starts from the same state and no position has to be copied while the clock
// runs. Results go through DoNotOptimize so that the compiler cannot drop the work. The start-up
// tables are built in main before any of these run.
constexpr const char* Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Squares count from a1 = 0 along the ranks: "f3" gives 5 + 8 * 2 = 21. The name must be a
// lower-case file letter followed by a rank digit.
constexpr Square sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

struct BenchMove {
    const char* fen;
    Move move;
};

// A mix of move kinds: quiet, capture, double step, castling, en passant,
// capturing promotion.
const BenchMove BenchMoves[] = {
    {Kiwipete, makeMoveCode(sq("f3"), sq("f5"))},
    {Kiwipete, makeMoveCode(sq("e5"), sq("f7"))},
    {Kiwipete, makeMoveCode(sq("d5"), sq("e6"))},
    {Kiwipete, makeMoveCode(sq("a2"), sq("a4"))},
    {Kiwipete, makeMoveCode(sq("e1"), sq("g1"), Castling)},
    {Kiwipete, makeMoveCode(sq("e2"), sq("a6"))},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
     makeMoveCode(sq("e5"), sq("f6"), EnPassant)},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     makeMoveCode(sq("a7"), sq("b8"), Promotion, 3)},
};

void BM_MakeUnmake(benchmark::State& state) {
    // One position per move, so each move is played from the board it was written for.
    std::vector<Position> positions(std::size(BenchMoves));
    for (size_t i = 0; i < positions.size(); ++i) parseFen(positions[i], BenchMoves[i].fen);
    for (auto _ : state) {
        for (size_t i = 0; i < positions.size(); ++i) {
            UndoRecord undo;
            makeMove(positions[i], BenchMoves[i].move, undo);
            // Using the key between the two calls keeps the compiler from cancelling the make
            // against the unmake.
            benchmark::DoNotOptimize(positions[i].hashKey);
            unmakeMove(positions[i], BenchMoves[i].move, undo);
        }
        benchmark::ClobberMemory();
    }
    // An item is one make and unmake pair, 8 to an iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(positions.size()));
}
BENCHMARK(BM_MakeUnmake);

void BM_NullMove(benchmark::State& state) {
    Position pos{};
    parseFen(pos, Kiwipete);
    for (auto _ : state) {
        // The returned square must be handed back to unmakeNullMove, as there is no undo record to
        // restore it from.
        const Square saved = makeNullMove(pos);
        benchmark::DoNotOptimize(pos.hashKey);
        unmakeNullMove(pos, saved);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NullMove);

void BM_AttackersTo(benchmark::State& state) {
    Position pos{};
    parseFen(pos, Kiwipete);
    Square s = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(attackersTo(pos, s));
        // The mask wraps 63 to 0, so the query meets all 64 squares, empty and occupied alike.
        s = (s + 1) & 63;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AttackersTo);

void BM_StaticExchange(benchmark::State& state) {
    Position pos{};
    parseFen(pos, Kiwipete);
    const Move captures[] = {makeMoveCode(sq("e5"), sq("f7")), makeMoveCode(sq("d5"), sq("e6")),
                             makeMoveCode(sq("e2"), sq("a6")), makeMoveCode(sq("f3"), sq("h3")),
                             makeMoveCode(sq("e5"), sq("g6")), makeMoveCode(sq("g2"), sq("h3"))};
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(staticExchange(pos, moveFrom(captures[next]), moveTo(captures[next])));
        // Resetting by comparison keeps a division out of the timed loop.
        if (++next == std::size(captures)) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StaticExchange);

void BM_ParseFen(benchmark::State& state) {
    Position pos{};
    for (auto _ : state) {
        // The same Position is reloaded, so from the second iteration on each parse replaces a
        // full board.
        benchmark::DoNotOptimize(parseFen(pos, Kiwipete).ok);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseFen);

}  // namespace
