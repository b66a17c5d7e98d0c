#include "tablebase/settings.h"

#include <algorithm>

#include "core/output.h"
#include "tablebase/registry.h"

namespace quendrel::tb {

ProbeSettings settings;

namespace {

void report(const std::string& message) { sendInfo(message); }

void updateProbeMen() { settings.men = std::min(settings.limit, largestTable()); }

}  // namespace

void setTablePath(const std::string& paths) {
    const RegistrySummary found = registerTables(paths, report);
    updateProbeMen();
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

void resetTablebases() {
    registerTables("", report);
    settings = ProbeSettings{};
}

void setProbeLimit(int32_t men) {
    settings.limit = men;
    updateProbeMen();
}

}  // namespace quendrel::tb
