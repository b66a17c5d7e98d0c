// Table files that are cut short, damaged or not tables at all: each is
// reported once, probes that need it fail, and nothing reads outside the
// file (the sanitizer builds check that).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/random.h"
#include "tablebase/probe.h"
#include "tablebase/registry.h"
#include "tablebase/syzygy_folder.h"

namespace quendrel {
namespace {

namespace fs = std::filesystem;

// Kept outside the fixture because keepReport is a free function and cannot reach fixture members;
// SetUp empties it so that no test sees another's reports.
std::vector<std::string> reports;
void keepReport(const std::string& message) { reports.push_back(message); }

// Gives each test its own temporary folder, into which it copies the tables it needs. Damage is
// written only to those copies, never to the source folder. A changed file has to be written
// before registerTables is called on the folder, and probed after that.
class DamagedTable : public ::testing::Test {
protected:
    void SetUp() override {
        source = testing::syzygyFolder();
        // The skip returns from SetUp at once and leaves folder empty. TearDown still runs, and
        // tests for that before it removes anything.
        if (source.empty()) GTEST_SKIP() << testing::NoTablesMessage;
        folder = fs::temp_directory_path() / ("quendrel-tb-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted earlier run may have left files under the same name; copy_file would throw on
        // finding one of them.
        fs::remove_all(folder);
        fs::create_directories(folder);
        reports.clear();
    }
    void TearDown() override {
        // Points the registry away from the folder before the files in it are deleted.
        tb::registerTables(tables, "", keepReport);
        if (!folder.empty()) fs::remove_all(folder);
    }
    // Returns the copy's bytes, so a test can change them and write them back under the same name.
    // The copy does not overwrite: calling this twice for one file in a test throws.
    std::vector<char> copyTable(const std::string& file) {
        fs::copy_file(fs::path(source) / file, folder / file);
        std::ifstream in(folder / file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void writeTable(const std::string& file, const std::vector<char>& bytes) {
        // Truncation matters for the cut files: without it, the end of a longer earlier version
        // could remain. An empty vector leaves a file of zero bytes.
        std::ofstream out(folder / file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // wdl means something only when this returns true. A FEN that does not parse marks the test as
    // failed but does not stop it.
    bool probe(const std::string& fen, int32_t& wdl) {
        Position pos;
        EXPECT_TRUE(parseFen(pos, fen).ok);
        return tb::probeWdl(tables, pos, wdl);
    }
    std::string source;
    fs::path folder;
    tb::Registry tables;
};

// Neither side can capture: the probe needs the table itself.
constexpr const char* KqkrFen = "8/8/8/3k4/8/8/6r1/KQ6 w - - 0 1";
// Needs only KRvK.rtbw, so it serves as the control beside a damaged table, and as the victim when
// that file itself is damaged.
constexpr const char* KrkFen = "8/8/8/3k4/8/8/8/KR6 w - - 0 1";

TEST_F(DamagedTable, CutShortAtAnyLengthIsReportedAndNeverUsed) {
    const std::vector<char> whole = copyTable("KQvKR.rtbw");
    copyTable("KRvK.rtbw");
    // The lengths run from an empty file, through one that ends inside the four-byte magic (3) and
    // one that ends just after it (5), to a file that lacks only its last byte.
    for (const size_t keep : {size_t{0}, size_t{3}, size_t{5}, size_t{40}, size_t{200}, whole.size() / 2, whole.size() - 1}) {
        writeTable("KQvKR.rtbw", std::vector<char>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
        // Cleared in each round, since the count below is of one cut file's reports.
        reports.clear();
        tb::registerTables(tables, folder.string(), keepReport);
        int32_t wdl;
        EXPECT_FALSE(probe(KqkrFen, wdl)) << "kept " << keep << " bytes";
        // The same probe again: it must fail a second time without adding a second report.
        EXPECT_FALSE(probe(KqkrFen, wdl)) << "kept " << keep << " bytes";
        ASSERT_EQ(reports.size(), 1u) << "kept " << keep << " bytes";
        EXPECT_NE(reports[0].find("KQvKR.rtbw"), std::string::npos) << reports[0];
        // The other tables are unaffected.
        EXPECT_TRUE(probe(KrkFen, wdl));
        EXPECT_EQ(wdl, tb::WdlWin);
    }
}

TEST_F(DamagedTable, WrongMagicOrWrongMenIsReported) {
    std::vector<char> bytes = copyTable("KRvK.rtbw");
    // Flips one bit of the first byte and keeps the length, so the file can be refused for its
    // magic but not for its size.
    bytes[0] ^= 1;
    writeTable("KRvK.rtbw", bytes);
    // A sound file under another table's name: its header names other men.
    fs::copy_file(fs::path(source) / "KQvK.rtbw", folder / "KNvK.rtbw");
    tb::registerTables(tables, folder.string(), keepReport);
    int32_t wdl;
    EXPECT_FALSE(probe(KrkFen, wdl));
    EXPECT_FALSE(probe("8/8/8/3k4/8/8/8/KN6 w - - 0 1", wdl));
    // One report for each bad file, in the order of the probes above: the magic of KRvK first,
    // then the men of KNvK.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("magic"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("men"), std::string::npos) << reports[1];
}

// Random damage to the header, the indices and the first blocks: probes may
// give wrong values or fail, but always return.
TEST_F(DamagedTable, RandomDamageNeverReadsOutsideTheFile) {
    const std::vector<char> whole = copyTable("KPvKP.rtbw");
    // A fixed seed, so a failing round can be repeated.
    RandomState rng{7};
    const char* fens[] = {"8/8/8/3k4/8/4P3/1p6/K7 w - - 0 1", "8/2P5/8/3k4/8/8/1p6/7K b - - 0 1",
                          "8/8/1k6/8/3P4/8/5p2/K7 w - - 0 1", "1k6/8/6p1/8/6P1/8/8/4K3 w - - 0 1"};
    for (int32_t round = 0; round < 200; ++round) {
        // Starts from the undamaged bytes, so damage does not build up from round to round.
        std::vector<char> bytes = whole;
        // Odd rounds strike within the first 256 bytes, even rounds within the first 8192; a
        // shorter file lowers the limit to its own size.
        const size_t reach = std::min<size_t>(bytes.size(), round % 2 ? 256 : 8192);
        // The XOR value is 1 to 255, never 0, so each strike changes its byte. Two strikes on the
        // same byte may still cancel out.
        for (int32_t k = 0; k < 4; ++k) bytes[nextRandom(rng) % reach] ^= static_cast<char>(1 + nextRandom(rng) % 255);
        writeTable("KPvKP.rtbw", bytes);
        tb::registerTables(tables, folder.string(), keepReport);
        for (const char* fen : fens) {
            int32_t wdl = 0;
            // A failed probe is accepted, and so is a wrong value, as long as it is one of the
            // five from -2 to 2.
            if (probe(fen, wdl)) {
                EXPECT_TRUE(wdl >= -2 && wdl <= 2);
            }
        }
    }
}

}  // namespace
}  // namespace quendrel
