// Front-end costs: the input check the search makes at every checkpoint
// when nothing has arrived, and a "position" command replaying a long game.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <unistd.h>

#include "app/engine.h"
#include "core/output.h"
#include "search/tt.h"
#include "uci/input.h"
#include "uci/tokens.h"
#include "uci/uci.h"

namespace {

using namespace quendrel;

// The poll of an idle GUI pipe: paid once per checkpoint of the search.
void BM_PollIdlePipe(benchmark::State& state) {
    int fds[2];
    if (pipe(fds) != 0) {
        state.SkipWithError("pipe");
        return;
    }
    LineInput input;
    setInputDescriptor(input, fds[0]);
    std::string line;
    for (auto _ : state) benchmark::DoNotOptimize(pollLine(input, line));
    close(fds[0]);
    close(fds[1]);
}
BENCHMARK(BM_PollIdlePipe);

// "position startpos moves" with the given number of plies of shuffling
// knights: move text, legality, history and repetition table rebuilds.
void BM_PositionLongGame(benchmark::State& state) {
    auto engine = std::make_unique<Engine>();
    std::string line = "position startpos moves";
    for (int64_t ply = 0; ply < state.range(0); ply += 4) line += " g1f3 g8f6 f3g1 f6g8";
    const auto tokens = splitTokens(line);
    for (auto _ : state) setPosition(*engine, tokens);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PositionLongGame)->Arg(100)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
