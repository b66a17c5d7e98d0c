/*
 * Holds a fixed set of FEN positions and searches one of them per call, reporting move, node count
 * and time. Each call loads the position into the caller's Worker, clears the tables earlier
 * searches filled, lends the Worker its own limits and hands over to searchWithThreads. The Worker
 * and pool are reused between calls, so the clearing is what keeps one result from leaking into
 * the next.
 */
#include "search/bench.h"

#include <chrono>

#include "eval/pawns.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/tt.h"

namespace quendrel {

// Openings, middlegames and endgames: quiet and tactical positions, both
// sides to move, castling and en passant available, pawn races and mates.
const char* const benchPositions[] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6",
    "r1bqk2r/1pppbppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1 w kq - 4 6",
    "rnbqk2r/ppp1bppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR w KQkq - 3 5",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6",
    "rnbqk1nr/ppp2ppp/4p3/3p4/1b1PP3/2N5/PPP2PPP/R1BQKBNR w KQkq - 2 4",
    "rn1qkbnr/pp2pppp/2p5/3pPb2/3P4/8/PPP2PPP/RNBQKBNR w KQkq - 1 4",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2P2N2/PP1P1PPP/RNBQK2R w KQkq - 1 5",
    "rnbqkb1r/ppp2ppp/8/3np3/8/2N3P1/PP1PPP1P/R1BQKBNR w KQkq - 0 5",
    // Middlegames.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "2rq1rk1/pb2bppp/1pn1pn2/2pp4/2PP4/1PNBPN2/PB3PPP/R2Q1RK1 w - - 0 11",
    "r2q1rk1/pp1nbppp/2p1pn2/3p4/2PP1B2/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPB2PP1/RNBQR1K1 w - - 0 13",
    "2kr3r/ppp2ppp/2n1b3/2bqp3/8/2PP1N2/PP1BBPPP/R2Q1RK1 b - - 3 12",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 b - - 2 7",
    // Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4k3/8/2K5/3P4/8/8 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "3k4/R7/8/4PK2/8/8/8/r7 b - - 0 1",
    "8/8/1p1k4/p1p5/P1P5/1P1K4/8/8 w - - 0 1",
    "8/8/8/3k4/8/8/2r5/K3Q3 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/3b4/8/2k5/8/4N3/2K3P1/8 w - - 0 1",
    "8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - - 0 1",
    "8/6pk/8/1R6/8/6P1/r4PK1/8 b - - 0 1",
};
// Computed here because the header declares the array without a size, so sizeof cannot be applied
// to it elsewhere.
const int32_t BenchPositionCount = static_cast<int32_t>(sizeof benchPositions / sizeof benchPositions[0]);

BenchResult benchPosition(ThreadPool& pool, Worker& ctx, const char* fen, int32_t depth, int32_t threads) {
    BenchResult result{false, 0, NoMove, 0};
    // A FEN that fails to parse returns before any table is cleared, with loaded false, NoMove and
    // zero nodes.
    if (!parseFen(ctx.position, fen).ok) return result;
    clearHashWithThreads(pool, *ctx.table);
    clearPawnTable(ctx.pawns);
    resetHashAge(*ctx.table);
    SearchLimits limits;
    limits.maxDepth = depth;
    limits.settings.silent = true;
    // Points at a local variable, so it has to be set back to NoLimits before this function
    // returns; otherwise the Worker would keep a dangling pointer.
    ctx.limits = &limits;
    // Not restored afterwards, unlike the limits: a caller that wants input polled has to set it
    // again.
    ctx.pollInput = nullptr;
    const auto start = std::chrono::steady_clock::now();
    result.bestMove = searchWithThreads(pool, ctx, threads);
    ctx.limits = &NoLimits;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    result.searchMicros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    result.loaded = true;
    // Helper counts are added only when helpers were asked for: with threads at 1 the sum is this
    // Worker's two counters alone.
    result.nodes = ctx.searchNodes + ctx.quiesceNodes + (threads > 1 ? helperNodes(pool) : 0);
    return result;
}

}  // namespace quendrel
