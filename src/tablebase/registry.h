#pragma once
// Which tables there are: the folders of SyzygyPath are listed once when the
// path is set, and every table file found there is registered under its
// material. A file is mapped and its header parsed only when a probe first
// needs it, by whichever thread gets there first; the others wait for that
// one and then share the result. A file that cannot be read or parsed is
// reported once and counts as absent from then on.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// One engine's tables: every table found, and an open-addressed index of
// them by signature (either colour order), empty while there are none. The
// files are mapped by the first probe that needs them, under loadMutex;
// they are given back when the tables are replaced or the registry ends.
struct Registry {
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    std::vector<std::unique_ptr<TableEntry>> entries;
    std::vector<Signature> keys;
    std::vector<TableEntry*> slots;
    int32_t largest = 0;
    void (*report)(const std::string& message) = nullptr;  // a file found unusable on first load
    mutable std::mutex loadMutex;
};

// Replaces the registered tables by those in `paths` (folders separated by
// ':', or ';' on Windows; empty or "<empty>" for none). Unusable folders and
// files are reported through `report` (one message each). Must not run
// while a search probes.
RegistrySummary registerTables(Registry& tables, const std::string& paths,
                               void (*report)(const std::string& message));

// Men in the largest table with a WDL file; 0 when there are no tables.
int32_t largestTable(const Registry& tables);

// The table for a material signature (either colour order), or null.
const TableEntry* findTable(const Registry& tables, Signature s);

// The table's signature in its own colours (the first-named side white).
Signature tableSignature(const TableEntry& e);
bool symmetricTable(const TableEntry& e);

// The parsed file of the given kind, mapped on first use; null when the
// table has no such file or it cannot be used.
const TableLayout* tableLayout(const Registry& tables, const TableEntry& e, TableKind kind);

}  // namespace quendrel::tb
