#pragma once
// Which tables there are: the folders of SyzygyPath are listed once when the
// path is set, and every table file found there is registered under its
// material. A file is mapped and its header parsed only when a probe first
// needs it, by whichever thread gets there first; the others wait for that
// one and then share the result. A file that cannot be read or parsed is
// reported once and counts as absent from then on.

#include <cstdint>
#include <string>

#include "tablebase/material.h"
#include "tablebase/table.h"

namespace quendrel::tb {

struct TableEntry;

// What setting a path found, for the message the option prints.
struct RegistrySummary {
    int32_t wdlTables = 0;
    int32_t dtzTables = 0;
    int32_t largest = 0;              // men in the largest table with a WDL file; 0 for none
    int32_t byMen[MaxMen + 1] = {};   // WDL tables by number of men
};

// Replaces the registered tables by those in `paths` (folders separated by
// ':', or ';' on Windows; empty or "<empty>" for none). Unusable folders and
// files are reported through `report` (one message each). Must not run
// while a search probes.
RegistrySummary registerTables(const std::string& paths, void (*report)(const std::string& message));

// Men in the largest table with a WDL file; 0 when there are no tables.
int32_t largestTable();

// The table for a material signature (either colour order), or null.
const TableEntry* findTable(Signature s);

// The table's signature in its own colours (the first-named side white).
Signature tableSignature(const TableEntry& e);
bool symmetricTable(const TableEntry& e);

// The parsed file of the given kind, mapped on first use; null when the
// table has no such file or it cannot be used.
const TableLayout* tableLayout(const TableEntry& e, TableKind kind);

}  // namespace quendrel::tb
