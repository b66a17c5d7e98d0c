// "quendrel bench [DEPTH]": a fixed set of positions, each searched from
// empty tables to a fixed depth. The total node count is the search's
// signature: it moves only when the search or the evaluation changes.

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string_view>

#include "search/bench.h"
#include "search/root.h"
#include "search/tt.h"
#include "board/movetext.h"
#include "uci/tools.h"

namespace quendrel {

namespace {

bool parseDepth(std::string_view text, int32_t& depth) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, depth);
    return ec == std::errc() && ptr == end && depth >= 1 && depth <= MaxIterations;
}

}  // namespace

int runBenchTool(int argc, char** argv) {
    int32_t depth = DefaultBenchDepth;
    if (argc > 3 || (argc == 3 && !parseDepth(argv[2], depth))) {
        std::fprintf(stderr, "bench: depth must be a whole number from 1 to %d\n", MaxIterations);
        return 2;
    }
    if (transpositionTable.slots == nullptr) allocateHash();

    auto ctx = std::make_unique<EngineContext>();
    BenchResult total{};
    for (int32_t i = 0; i < BenchPositionCount; ++i) {
        const BenchResult r = benchPosition(*ctx, benchPositions[i], depth);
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
