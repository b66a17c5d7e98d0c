/*
 * Finds table files in the given folders and hands out their parsed layouts on demand.
 * registerTables only records paths, gathers the files of one table name in a TableEntry, and
 * builds an open-addressing hash from signature to entry. findTable walks that hash, and
 * tableLayout maps and parses a file the first time it is asked for. Probing threads share the
 * entries, so registering or clearing must not run while a probe is under way.
 */
#include "tablebase/registry.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace quendrel::tb {

struct LoadedFile {
    std::string path;                 // empty: the table has no such file
    std::atomic<int8_t> state{0};     // 0 not yet tried, 1 usable, -1 unusable
    platform::MappedFile file;
    TableLayout layout;
};

struct TableEntry {
    std::string name;
    Material material;
    Signature signature = 0;
    bool symmetric = false;
    LoadedFile files[2];  // by TableKind
};

namespace {

constexpr int32_t HashSlots = 8192;  // more than twice the signatures of all tables of up to 7 men
constexpr const char* Extensions[2] = {".rtbw", ".rtbz"};

// The shift by 51 keeps the top 13 bits of the product, 0 to 8191, which matches HashSlots; the
// two must change together.
uint32_t homeSlot(Signature s) { return static_cast<uint32_t>((s * 0x9E3779B97F4A7C15ull) >> 51); }

// Linear probing from the home slot. A key already present is overwritten, so of KQvK and KvKQ,
// which share both their keys, the one inserted later is found.
void insert(Registry& r, Signature s, TableEntry* e) {
    for (uint32_t i = homeSlot(s);; i = (i + 1) % HashSlots) {
        if (r.slots[i] == nullptr || r.keys[i] == s) {
            r.keys[i] = s;
            r.slots[i] = e;
            return;
        }
    }
}

// Unmaps the files while the entries that hold their handles still exist. Every entry or layout
// pointer handed out earlier is invalid afterwards.
void clearRegistry(Registry& r) {
    for (auto& e : r.entries) {
        for (LoadedFile& f : e->files) platform::unmapFile(f.file);
    }
    r.entries.clear();
    r.keys.clear();
    r.slots.clear();
    r.largest = 0;
}

std::vector<std::string> splitPaths(const std::string& paths) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= paths.size()) {
        size_t end = paths.find(platform::pathListSeparator(), start);
        if (end == std::string::npos) end = paths.size();
        // Two separators in a row, or one at the end, leave an empty piece, which is skipped.
        if (end > start) out.push_back(paths.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

Registry::Registry() = default;
Registry::~Registry() { clearRegistry(*this); }

RegistrySummary registerTables(Registry& tables, const std::string& paths,
                               void (*report)(const std::string& message)) {
    clearRegistry(tables);
    tables.report = report;
    RegistrySummary summary;
    // Returning here leaves the registry empty: findTable finds nothing and largestTable is 0.
    if (paths.empty() || paths == "<empty>" || !platform::filesSupported()) return summary;

    std::vector<TableEntry*> byName;
    // Returns the entry of that name or makes it, so that WDL and DTZ files meet in one entry even
    // from different folders. The raw pointers stay valid as the vector grows, because each entry
    // is its own heap object.
    auto entryFor = [&](const std::string& name, const Material& m) {
        for (TableEntry* e : byName) {
            if (e->name == name) return e;
        }
        auto e = std::make_unique<TableEntry>();
        e->name = name;
        e->material = m;
        e->signature = signatureOf(m);
        e->symmetric = e->signature == mirrored(e->signature);
        byName.push_back(e.get());
        tables.entries.push_back(std::move(e));
        return byName.back();
    };
    for (const std::string& folder : splitPaths(paths)) {
        std::error_code ec;
        std::filesystem::directory_iterator it(std::filesystem::path(folder), ec);
        if (ec) {
            report("SyzygyPath folder '" + folder + "' cannot be read: " + ec.message());
            continue;
        }
        for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const std::string file = it->path().filename().string();
            for (int32_t kind = 0; kind < 2; ++kind) {
                const std::string ext = Extensions[kind];
                // The size test also rejects a file named just by its extension, which would leave
                // an empty table name.
                if (file.size() <= ext.size() || file.compare(file.size() - ext.size(), ext.size(), ext) != 0) continue;
                const std::string name = file.substr(0, file.size() - ext.size());
                Material m;
                if (!parseTableName(name, m)) continue;
                uint64_t size = 0;
                const std::string path = it->path().string();
                if (!platform::fileSize(path, size)) continue;
                TableEntry* e = entryFor(name, m);
                if (!e->files[kind].path.empty()) continue;  // the first folder that has it wins
                e->files[kind].path = path;
            }
        }
    }
    if (!tables.entries.empty()) {
        tables.keys.assign(HashSlots, 0);
        tables.slots.assign(HashSlots, nullptr);
    }
    for (auto& e : tables.entries) {
        // Only WDL files raise the largest size, since a DTZ probe also starts from the WDL value;
        // a DTZ file alone cannot answer.
        if (!e->files[0].path.empty()) {
            ++summary.wdlTables;
            ++summary.byMen[e->material.total];
            summary.largest = std::max(summary.largest, e->material.total);
        }
        if (!e->files[1].path.empty()) ++summary.dtzTables;
        insert(tables, e->signature, e.get());
        // The table is filed under both colourings, so one lookup finds it whichever side has
        // which men; callers compare tableSignature with their own to see whether to swap colours.
        if (!e->symmetric) insert(tables, mirrored(e->signature), e.get());
    }
    tables.largest = summary.largest;
    return summary;
}

int32_t largestTable(const Registry& tables) { return tables.largest; }

const TableEntry* findTable(const Registry& tables, Signature s) {
    if (tables.slots.empty()) return nullptr;
    // Keys are not removed one by one, so the first empty slot proves that the signature is
    // absent. The loop relies on the hash having empty slots.
    for (uint32_t i = homeSlot(s);; i = (i + 1) % HashSlots) {
        if (tables.slots[i] == nullptr) return nullptr;
        if (tables.keys[i] == s) return tables.slots[i];
    }
}

Signature tableSignature(const TableEntry& e) { return e.signature; }
bool symmetricTable(const TableEntry& e) { return e.symmetric; }

const TableLayout* tableLayout(const Registry& tables, const TableEntry& entry, TableKind kind) {
    // The registry is not changed while searches probe; only a file's
    // first load writes, under the lock, and publishes by its state.
    auto& e = const_cast<TableEntry&>(entry);
    LoadedFile& f = e.files[static_cast<int32_t>(kind)];
    // The acquire pairs with the release store below: a thread that sees a nonzero state also sees
    // the finished layout, and needs no lock.
    const int8_t state = f.state.load(std::memory_order_acquire);
    if (state != 0) return state > 0 ? &f.layout : nullptr;
    if (f.path.empty()) return nullptr;
    std::lock_guard<std::mutex> lock(tables.loadMutex);
    // Another thread may have loaded the file while this one waited for the lock. The mutex
    // already orders the two, so relaxed loads are enough.
    if (f.state.load(std::memory_order_relaxed) != 0) return f.state.load(std::memory_order_relaxed) > 0 ? &f.layout : nullptr;
    std::string error;
    bool ok = platform::mapFile(f.path, f.file, error) &&
              parseTable(f.file.data, f.file.size, kind, e.material, f.layout, error);
    if (!ok) {
        platform::unmapFile(f.file);
        if (tables.report != nullptr) tables.report("Syzygy table " + f.path + " cannot be used: " + error);
    }
    // Must come after the layout is complete, as readers use it without the lock from here on. A
    // failure is stored too, so a bad file is tried and reported once.
    f.state.store(ok ? 1 : -1, std::memory_order_release);
    return ok ? &f.layout : nullptr;
}

}  // namespace quendrel::tb
