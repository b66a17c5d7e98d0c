/*
 * Applies the tablebase options and reports the outcome as info strings. A new path or a new probe
 * limit each recompute settings.men, the number derived from both. The path must be registered
 * first, because the result depends on the largest table found.
 */
#include "tablebase/settings.h"

#include <algorithm>

#include "core/output.h"
#include "tablebase/registry.h"

namespace quendrel::tb {

namespace {

void report(const std::string& message) { sendInfo(message); }

void updateProbeMen(Tablebases& tables) {
    // A limit of 7 with tables of up to 5 men gives 5; a limit of 4 gives 4.
    tables.settings.men = std::min(tables.settings.limit, largestTable(tables.registry));
}

}  // namespace

void setTablePath(Tablebases& tables, const std::string& paths) {
    const RegistrySummary found = registerTables(tables.registry, paths, report);
    updateProbeMen(tables);
    if (paths.empty() || paths == "<empty>") {
        sendInfo("SyzygyPath is empty: no tablebases");
        return;
    }
    if (found.wdlTables == 0) {
        sendInfo("no Syzygy tables found in " + paths);
        return;
    }
    std::string byMen;
    for (int32_t men = 3; men <= found.largest; ++men) {
        if (found.byMen[men] == 0) continue;
        byMen += (byMen.empty() ? "" : ", ") + std::to_string(found.byMen[men]) + " of " + std::to_string(men);
    }
    sendInfo("found " + std::to_string(found.wdlTables) + " Syzygy WDL tables (" + byMen + " men) and " +
             std::to_string(found.dtzTables) + " DTZ tables, up to " + std::to_string(found.largest) + " men");
    if (found.dtzTables == 0) sendInfo("no DTZ tables: root moves are ranked by win, draw or loss only");
}

void resetTablebases(Tablebases& tables) {
    registerTables(tables.registry, "", report);
    // Replacing the whole struct also puts men back to 0, so updateProbeMen is not needed here.
    tables.settings = ProbeSettings{};
}

void setProbeLimit(Tablebases& tables, int32_t men) {
    tables.settings.limit = men;
    updateProbeMen(tables);
}

}  // namespace quendrel::tb
