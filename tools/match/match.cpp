// match: plays games between two UCI engines through the referee and prints
// each result, the score and every fault.
//
//   match --engine1 CMD --engine2 CMD [--option1 NAME=VALUE]... [--option2 NAME=VALUE]...
//         [--games N] [--tc SECONDS+SECONDS] [--tolerance MS] [--maxplies N]
//         [--concurrency N] [--first-opening K] [--verbose]
//
// Engine 1 takes white in even-numbered games; each opening of the built-in
// list is played twice, once with each colour. The score is W-D-L from
// engine 1's side. Exit status 1 when any engine made a fault or lost on time.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/referee.h"

using namespace quendrel::tooling;

namespace {

// Parses the command line into one read-only configuration, then lets a pool of threads play the
// match. Each worker keeps its own pair of engine processes and claims game numbers from a shared
// atomic counter, so a slow game holds up only the worker playing it. Game number alone decides
// opening and colours, whichever thread plays it. Finished games are printed and counted under one
// mutex, and the totals are read after the workers have been joined.
constexpr int64_t SessionTimeoutMs = 10000;

// The name is derived from the command after parsing and serves only for printed output; the
// command itself is what gets launched.
struct EngineSetup {
    std::string command;
    std::vector<std::string> options;
    std::string name;
};

// Complete before the first thread starts and const from then on, which is why workers read it
// without the lock.
struct MatchConfig {
    EngineSetup engines[2];
    int32_t games = 2;
    int32_t concurrency = 1;
    int32_t firstOpening = 0;
    bool verbose = false;
    GameConfig game;
};

// Shared by the workers and changed only under the lock. The two-element arrays are indexed by
// engine, not by colour. Each game ends up in exactly one of wins, draws, losses or unplayed, so
// these four add up to the number of games.
struct Tally {
    int32_t wins = 0, draws = 0, losses = 0;  // engine 1's view
    int32_t faults[2] = {0, 0};
    int32_t timeLosses[2] = {0, 0};
    int32_t unplayed = 0;
};

// Exits with 2, so a bad command line can be told apart from the 1 that reports a match with
// faults. Callers rely on it not returning: they carry on without an else.
[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "match: %s\nusage: match --engine1 CMD --engine2 CMD [--option1 NAME=VALUE]... [--option2 NAME=VALUE]...\n"
                 "             [--games N] [--tc SECONDS+SECONDS] [--tolerance MS] [--maxplies N]\n"
                 "             [--concurrency N] [--first-opening K] [--verbose]\n",
                 why);
    std::exit(2);
}

// The program's file name without directory or arguments: "/opt/bin/engine -x" gives "engine". A
// command of nothing but blanks has no words and gives "?".
std::string engineName(const std::string& command) {
    const std::vector<std::string> words = splitCommandLine(command);
    if (words.empty()) return "?";
    const size_t slash = words[0].rfind('/');
    return slash == std::string::npos ? words[0] : words[0].substr(slash + 1);
}

// "2+0.05": two seconds and 50 ms a move.
void parseTimeControl(const std::string& text, TimeControl& clock) {
    // strtod stops at the first character that is not part of a number, so for "2+0.05" the base
    // reads as 2 and the increment is parsed from just past the plus. Without a plus the increment
    // is 0.
    const size_t plus = text.find('+');
    char* end = nullptr;
    const double base = std::strtod(text.c_str(), &end);
    const double increment = plus == std::string::npos ? 0.0 : std::strtod(text.c_str() + plus + 1, nullptr);
    if (end == text.c_str() || base <= 0 || increment < 0) usage("bad --tc");
    // Rounded rather than truncated, because a decimal such as 0.05 has no exact binary form and a
    // product just under a whole number would lose a millisecond.
    clock.baseMs = std::llround(base * 1000);
    clock.incrementMs = std::llround(increment * 1000);
}

MatchConfig parseArguments(int argc, char** argv) {
    MatchConfig config;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--verbose") {
            config.verbose = true;
            continue;
        }
        // Every flag but --verbose takes a value, so one check here covers them all before the
        // value is consumed.
        if (i + 1 >= argc) usage(("missing value after " + flag).c_str());
        const std::string value = argv[++i];
        if (flag == "--engine1") config.engines[0].command = value;
        else if (flag == "--engine2") config.engines[1].command = value;
        else if (flag == "--option1") config.engines[0].options.push_back(value);
        else if (flag == "--option2") config.engines[1].options.push_back(value);
        else if (flag == "--games") config.games = std::atoi(value.c_str());
        else if (flag == "--tc") parseTimeControl(value, config.game.clock);
        else if (flag == "--tolerance") config.game.clock.toleranceMs = std::atoll(value.c_str());
        else if (flag == "--maxplies") config.game.maxPlies = std::atoi(value.c_str());
        else if (flag == "--concurrency") config.concurrency = std::atoi(value.c_str());
        else if (flag == "--first-opening") config.firstOpening = std::atoi(value.c_str());
        else usage(("unknown flag " + flag).c_str());
    }
    for (EngineSetup& e : config.engines) {
        if (e.command.empty()) usage("both --engine1 and --engine2 are needed");
        e.name = engineName(e.command);
    }
    // Two builds of the same program often share a file name; the suffixes keep their lines in the
    // report apart.
    if (config.engines[0].name == config.engines[1].name) {
        config.engines[0].name += "#1";
        config.engines[1].name += "#2";
    }
    if (config.games < 1 || config.concurrency < 1) usage("--games and --concurrency must be positive");
    return config;
}

// A started engine, or null with the reason printed.
std::unique_ptr<UciProcess> launch(const EngineSetup& setup) {
    auto engine = std::make_unique<UciProcess>(setup.command);
    std::string error;
    // Returning null destroys the engine object, which also kills a child that started but did not
    // complete the handshake.
    if (!startUciSession(*engine, setup.options, SessionTimeoutMs, &error)) {
        std::fprintf(stderr, "match: %s: %s\n", setup.name.c_str(), error.c_str());
        return nullptr;
    }
    return engine;
}

// Called with the lock held, so the several lines of one game are not mixed with another's.
void report(const MatchConfig& config, int32_t index, int32_t openingIndex, int32_t whiteEngine, const GameRecord& r) {
    const std::string& whiteName = config.engines[whiteEngine].name;
    const std::string& blackName = config.engines[1 - whiteEngine].name;
    std::printf("game %d (opening %d): %s - %s %s, %s, %zu plies, clocks %lld/%lld ms\n", index + 1, openingIndex,
                whiteName.c_str(), blackName.c_str(), resultText(r.result), endReasonName(r.reason), r.moves.size(),
                static_cast<long long>(r.remainingMs[0]), static_cast<long long>(r.remainingMs[1]));
    if (r.loser >= 0 || r.reason == EndReason::BadOpening) {
        // The loser is a colour, 0 for white, and has to be mapped to an engine. In game index 1
        // engine index 1 has white, so loser 0 names engines[1] and loser 1 names engines[0]. A
        // bad opening without a loser prints "-".
        const std::string culprit = r.loser >= 0 ? config.engines[r.loser == 0 ? whiteEngine : 1 - whiteEngine].name : "-";
        std::printf("  %s %s: %s\n  sent: %s\n  sent: %s\n", isFault(r.reason) ? "FAULT" : "note", culprit.c_str(),
                    r.detail.c_str(), r.lastPositionCommand.c_str(), r.lastGoCommand.c_str());
        for (const std::string& line : r.lastOutput) std::printf("  got:  %s\n", line.c_str());
    }
    if (config.verbose) {
        std::printf("  moves:");
        for (const std::string& m : r.moves) std::printf(" %s", m.c_str());
        std::printf("\n");
    }
    // Output to a file or pipe is usually block-buffered; flushing makes each result visible as
    // soon as its game ends.
    std::fflush(stdout);
}

void tally(Tally& t, int32_t whiteEngine, const GameRecord& r) {
    // No game took place, so neither the score nor an engine's fault count may change.
    if (r.reason == EndReason::BadOpening) {
        ++t.unplayed;
        return;
    }
    if (r.result == GameResult::Draw) ++t.draws;
    else if ((r.result == GameResult::WhiteWins) == (whiteEngine == 0)) ++t.wins;
    else ++t.losses;
    if (r.loser < 0) return;
    const int32_t culprit = r.loser == 0 ? whiteEngine : 1 - whiteEngine;
    if (isFault(r.reason)) ++t.faults[culprit];
    if (r.reason == EndReason::TimeLoss) ++t.timeLosses[culprit];
}

// One worker: its own pair of engine processes, restarted after any fault.
void playGames(const MatchConfig& config, std::atomic<int32_t>& next, Tally& total, std::mutex& lock) {
    std::unique_ptr<UciProcess> engines[2];
    const auto& openings = builtInOpenings();
    // The atomic increment hands each index to exactly one worker. The counter may run past the
    // number of games, as each worker stops on its first index out of range.
    for (int32_t index = next++; index < config.games; index = next++) {
        for (int32_t e = 0; e < 2; ++e)
            if (!engines[e]) engines[e] = launch(config.engines[e]);
        // The game is given up, not retried, but the slot stays null, so the next index this
        // worker claims tries the launch again.
        if (!engines[0] || !engines[1]) {
            std::lock_guard<std::mutex> guard(lock);
            ++total.unplayed;
            continue;
        }
        // Consecutive games share an opening with colours swapped: with firstOpening 3, indexes 4
        // and 5 both use opening 5 if the list is long enough, and the modulo wraps around at its
        // end.
        const int32_t openingIndex = (config.firstOpening + index / 2) % static_cast<int32_t>(openings.size());
        const int32_t whiteEngine = index % 2;
        GameConfig game = config.game;
        game.opening = openings[openingIndex];
        // Played without the lock, otherwise the workers would take turns instead of running in
        // parallel.
        const GameRecord record = playGame(*engines[whiteEngine], *engines[1 - whiteEngine], game);
        // Dropping the pointer ends the faulty process, and the launch loop above starts a fresh
        // one for the next game. The opponent keeps running.
        if (record.loser >= 0 && isFault(record.reason))
            engines[record.loser == 0 ? whiteEngine : 1 - whiteEngine].reset();
        std::lock_guard<std::mutex> guard(lock);
        report(config, index, openingIndex, whiteEngine, record);
        tally(total, whiteEngine, record);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const MatchConfig config = parseArguments(argc, argv);
    std::printf("match %s vs %s: %d games at %lld+%lld ms, move cap %d plies\n", config.engines[0].name.c_str(),
                config.engines[1].name.c_str(), config.games, static_cast<long long>(config.game.clock.baseMs),
                static_cast<long long>(config.game.clock.incrementMs), config.game.maxPlies);
    Tally total;
    std::atomic<int32_t> next{0};
    std::mutex lock;
    std::vector<std::thread> workers;
    // More workers than games would have nothing to do: concurrency 8 with 2 games starts 2. The
    // ref wrappers are needed because std::thread copies its arguments, while the counter and
    // mutex cannot be copied and the tally must be shared.
    for (int32_t w = 0; w < std::min(config.concurrency, config.games); ++w)
        workers.emplace_back(playGames, std::cref(config), std::ref(next), std::ref(total), std::ref(lock));
    for (std::thread& w : workers) w.join();

    std::printf("score %s vs %s: %d-%d-%d (W-D-L)\n", config.engines[0].name.c_str(), config.engines[1].name.c_str(),
                total.wins, total.draws, total.losses);
    for (int32_t e = 0; e < 2; ++e)
        std::printf("faults %s: %d (illegal move, crash or no answer), time losses: %d\n", config.engines[e].name.c_str(),
                    total.faults[e], total.timeLosses[e]);
    if (total.unplayed) std::printf("unplayed games: %d\n", total.unplayed);
    // Unplayed games also make the exit status 1, so a match whose engines never started does not
    // pass. Losing on the board does not count.
    const bool clean = total.faults[0] + total.faults[1] + total.timeLosses[0] + total.timeLosses[1] + total.unplayed == 0;
    return clean ? 0 : 1;
}
