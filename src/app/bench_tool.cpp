// "quendrel bench [DEPTH [THREADS [HASH_MB [SYZYGY_PATH]]]]": a fixed set of
// positions, each searched from empty tables to a fixed depth. With one
// thread and no tablebases the total node count is the search's signature:
// it moves only when the search or the evaluation changes. With more threads the helpers race each other
// through the shared table, so the count differs from run to run; such a
// run measures speed, not the signature.

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string_view>

#include "app/tools.h"
#include "movegen/movetext.h"
#include "search/bench.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/tt.h"
#include "tablebase/settings.h"
#include "uci/uci.h"

namespace quendrel {

namespace {

constexpr int32_t DefaultBenchHashMb = 32;

// A whole number in lo..hi, or false.
bool parseArgument(std::string_view text, int32_t lo, int32_t hi, int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= lo && value <= hi;
}

struct BenchArgument {
    const char* name;
    int32_t lo, hi;
    int32_t* value;
};

}  // namespace

int runBenchTool(int argc, char** argv) {
    int32_t depth = DefaultBenchDepth;
    int32_t threads = 1;
    int32_t hashMb = DefaultBenchHashMb;
    const BenchArgument arguments[] = {
        {"depth", 1, MaxIterations, &depth},
        {"threads", 1, MaxThreads, &threads},
        {"hash", MinHashMb, MaxHashMb, &hashMb},
    };
    constexpr int32_t FirstArgument = 2;  // after "quendrel bench"
    constexpr int32_t PathArgument = FirstArgument + static_cast<int32_t>(std::size(arguments));
    if (argc > PathArgument + 1) {
        std::fprintf(stderr, "bench: usage: quendrel bench [DEPTH [THREADS [HASH_MB [SYZYGY_PATH]]]]\n");
        return 2;
    }
    for (int32_t i = FirstArgument; i < std::min(argc, PathArgument); ++i) {
        const BenchArgument& a = arguments[i - FirstArgument];
        if (!parseArgument(argv[i], a.lo, a.hi, *a.value)) {
            std::fprintf(stderr, "bench: %s must be a whole number from %d to %d\n", a.name, a.lo, a.hi);
            return 2;
        }
    }
    // An engine of its own: its tables, its threads and its main worker.
    auto engine = std::make_unique<Engine>();
    if (!resizeHash(engine->table, hashMb)) {
        std::fprintf(stderr, "bench: a table of %d MB could not be allocated\n", hashMb);
        return 2;
    }

    // With tablebases the endgames are searched with them (a count that is
    // no signature); the others measure what probing costs where it finds
    // nothing to probe.
    if (argc > PathArgument) tb::setTablePath(engine->tablebases, argv[PathArgument]);

    Worker& ctx = engine->main;
    ctx.tablebases = &engine->tablebases;
    if (prepareThreads(engine->threads, threads) < threads) {
        std::fprintf(stderr, "bench: %d threads could not be started\n", threads);
        return 2;
    }
    BenchResult total{};
    for (int32_t i = 0; i < BenchPositionCount; ++i) {
        const BenchResult r = benchPosition(engine->threads, ctx, benchPositions[i], depth, threads);
        if (!r.loaded) {
            std::fprintf(stderr, "bench: position %d does not load\n", i + 1);
            return 2;
        }
        total.nodes += r.nodes;
        total.searchMicros += r.searchMicros;
        std::printf("position %2d nodes %12" PRIu64 " bestmove %s\n", i + 1, r.nodes, moveToText(r.bestMove).c_str());
    }
    // Speed over the searches alone: loading and clearing the tables between
    // positions is not search work.
    const auto micros = static_cast<uint64_t>(total.searchMicros > 0 ? total.searchMicros : 1);
    std::printf("%" PRIu64 " nodes %" PRIu64 " nps\n", total.nodes, total.nodes * 1000000 / micros);
    return 0;
}

}  // namespace quendrel
