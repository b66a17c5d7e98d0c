#pragma once
// An engine's endgame tables and the options that say how the search
// probes them. They change only while no search runs (the command loop
// applies "setoption" between searches).

#include <cstdint>
#include <string>

#include "tablebase/registry.h"

namespace quendrel::tb {

constexpr int32_t DefaultProbeDepth = 1;
constexpr int32_t MaxProbeDepth = 100;
constexpr int32_t DefaultProbeLimit = 7;

struct ProbeSettings {
    // The search probes positions of at most this many men: the smaller of
    // SyzygyProbeLimit and the largest table found, 0 without tables, so
    // that one test tells the search whether there is anything to probe.
    int32_t men = 0;
    int32_t depth = DefaultProbeDepth;  // SyzygyProbeDepth, in plies
    bool fiftyMoveRule = true;          // Syzygy50MoveRule
    int32_t limit = DefaultProbeLimit;  // SyzygyProbeLimit
};

// What an engine holds of the tables: those SyzygyPath found, and how they
// are probed. Every search thread reads the same one.
struct Tablebases {
    Registry registry;
    ProbeSettings settings;
};

// Sets SyzygyPath: registers the tables found there and tells the user how
// many tables of how many men it found (or that there are none, or which
// folders or files cannot be read), each as an "info string" line.
void setTablePath(Tablebases& tables, const std::string& paths);
void setProbeLimit(Tablebases& tables, int32_t men);

// No tables and the default settings, silently (a new session in the tests
// and fuzzers).
void resetTablebases(Tablebases& tables);

}  // namespace quendrel::tb
