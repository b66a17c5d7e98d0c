#include "tablebase/probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "core/random.h"
#include "movegen/legal.h"
#include "tablebase/material.h"
#include "tablebase/ranking.h"
#include "tablebase/registry.h"
#include "tablebase/syzygy_folder.h"

namespace quendrel {
namespace {

void ignoreReport(const std::string&) {}

struct ProbeLine {
    std::string fen;
    int32_t wdl;
    int32_t dtz;
};

// "FEN;wdl W;dtz D" lines.
std::vector<ProbeLine> readProbeFile(const std::string& path) {
    std::vector<ProbeLine> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t a = line.find(";wdl ");
        const size_t b = line.find(";dtz ");
        if (a == std::string::npos || b == std::string::npos) continue;
        lines.push_back({line.substr(0, a), std::stoi(line.substr(a + 5, b - a - 5)), std::stoi(line.substr(b + 5))});
    }
    return lines;
}

// A position whose side to move could take the king is no position of the
// tables: it is refused, never searched.
TEST(TablebaseProbe, RefusesPositionsThatCannotArise) {
    const std::string folder = testing::syzygyFolder();
    if (folder.empty()) GTEST_SKIP() << testing::NoTablesMessage;
    tb::Registry tables;
    tb::registerTables(tables, folder, ignoreReport);
    for (const char* fen : {"8/8/8/3k4/8/8/1p6/K7 b - - 0 1", "8/8/8/8/8/8/8/KR5k w - - 0 1",
                            "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "8/8/8/3k4/8/8/8/KQQQQQ2 w - - 0 1"}) {
        Position pos;
        ASSERT_TRUE(parseFen(pos, fen).ok) << fen;
        int32_t wdl, dtz;
        EXPECT_FALSE(tb::probeWdl(tables, pos, wdl)) << fen;
        EXPECT_FALSE(tb::probeDtz(tables, pos, dtz, wdl)) << fen;
    }
}

TEST(TablebaseProbe, AgreesWithEveryLineOfTheProbeFile) {
    const std::string folder = testing::syzygyFolder();
    if (folder.empty()) GTEST_SKIP() << testing::NoTablesMessage;
    const std::vector<ProbeLine> lines = readProbeFile(folder + "/probes.epd");
    if (lines.empty()) GTEST_SKIP() << "no probes.epd beside the tables in " << folder;
    tb::Registry tables;
    tb::registerTables(tables, folder, ignoreReport);
    int32_t wrongWdl = 0, wrongDtz = 0, failed = 0;
    std::ostringstream firstFaults;
    int32_t shown = 0;
    for (const ProbeLine& l : lines) {
        Position pos;
        ASSERT_TRUE(parseFen(pos, l.fen).ok) << l.fen;
        int32_t wdl = 0, dtz = 0, dtzWdl = 0;
        const bool wdlOk = tb::probeWdl(tables, pos, wdl);
        const bool dtzOk = tb::probeDtz(tables, pos, dtz, dtzWdl);
        failed += !wdlOk || !dtzOk;
        wrongWdl += wdlOk && wdl != l.wdl;
        wrongDtz += dtzOk && dtz != l.dtz;
        if ((!wdlOk || !dtzOk || wdl != l.wdl || dtz != l.dtz) && shown++ < 10) {
            firstFaults << l.fen << ": wdl " << (wdlOk ? std::to_string(wdl) : "failed") << " (expected " << l.wdl
                        << "), dtz " << (dtzOk ? std::to_string(dtz) : "failed") << " (expected " << l.dtz << ")\n";
        }
        EXPECT_EQ(toFen(pos), toFen([&] {
                      Position fresh;
                      parseFen(fresh, l.fen);
                      return fresh;
                  }()));
    }
    EXPECT_EQ(failed, 0) << firstFaults.str();
    EXPECT_EQ(wrongWdl, 0) << firstFaults.str();
    EXPECT_EQ(wrongDtz, 0) << firstFaults.str();
}

// Threads that all probe at once, each table still unopened: every file is
// loaded once, by whichever thread needs it first, and every thread reads
// the same values (ThreadSanitizer checks the loading in CI).
TEST(ThreadedTablebaseProbe, FirstProbesFromManyThreadsAgree) {
    const std::string folder = testing::syzygyFolder();
    if (folder.empty()) GTEST_SKIP() << testing::NoTablesMessage;
    const std::vector<ProbeLine> lines = readProbeFile(folder + "/probes.epd");
    if (lines.empty()) GTEST_SKIP() << "no probes.epd beside the tables in " << folder;
    tb::Registry tables;
    tb::registerTables(tables, folder, ignoreReport);
    constexpr int32_t ThreadCount = 4;
    std::vector<int32_t> wrong(ThreadCount, 0);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < ThreadCount; ++t) {
        threads.emplace_back([&, t] {
            // Each thread starts at another place in the file.
            for (size_t k = 0; k < lines.size(); ++k) {
                const ProbeLine& l = lines[(k + t * lines.size() / ThreadCount) % lines.size()];
                Position pos;
                parseFen(pos, l.fen);
                int32_t wdl = 99, dtz = 99, dtzWdl;
                if (!tb::probeWdl(tables, pos, wdl) || !tb::probeDtz(tables, pos, dtz, dtzWdl) || wdl != l.wdl || dtz != l.dtz) {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int32_t t = 0; t < ThreadCount; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// A random legal position with the table's men (no castling, no en
// passant), men put on the long diagonals half of the time: the symmetry
// reductions treat those squares apart.
bool randomPosition(const tb::Material& m, RandomState& rng, Position& pos) {
    char board[64];
    std::fill(board, board + 64, '.');
    const char* letters = ".PNBRQK..pnbrqk";
    const bool diagonal = nextRandom(rng) % 2 == 0;
    for (PieceCode code = 1; code < 16; ++code) {
        for (int32_t k = 0; k < m.count[code]; ++k) {
            for (int32_t tries = 0;; ++tries) {
                if (tries > 200) return false;
                Square s = static_cast<Square>(nextRandom(rng) % 64);
                if (diagonal && nextRandom(rng) % 4 != 0) {
                    const int32_t r = static_cast<int32_t>(nextRandom(rng) % 8);
                    s = nextRandom(rng) % 2 ? makeSquare(r, r) : makeSquare(7 - r, r);
                }
                if (board[s] != '.') continue;
                if (typeOf(code) == Pawn && (rankOf(s) == 0 || rankOf(s) == 7)) continue;
                board[s] = letters[code];
                break;
            }
        }
    }
    std::string fen;
    for (int32_t r = 7; r >= 0; --r) {
        int32_t empty = 0;
        for (int32_t f = 0; f < 8; ++f) {
            const char c = board[makeSquare(f, r)];
            if (c == '.') {
                ++empty;
                continue;
            }
            if (empty) fen += std::to_string(empty);
            empty = 0;
            fen += c;
        }
        if (empty) fen += std::to_string(empty);
        if (r) fen += '/';
    }
    fen += nextRandom(rng) % 2 ? " w - - 0 1" : " b - - 0 1";
    if (!parseFen(pos, fen).ok) return false;
    return !canCaptureKing(pos);
}

// Win, draw or loss as the game's value (the fifty-move rule aside).
int32_t outcomeOf(int32_t wdl) { return (wdl > 0) - (wdl < 0); }

// The folder's tables of one kind (".rtbw" or ".rtbz"), by name, in order.
std::vector<std::string> tableNames(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == extension) names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every position's value is the best of its moves' values, seen from the
// mover: checked over random positions of every table in the folder, this
// catches an encoding that sends some positions to the wrong index even
// where the probe file has no example.
TEST(TablebaseProbe, ValuesAgreeWithTheirMovesOverEveryTable) {
    const std::string folder = testing::syzygyFolder();
    if (folder.empty()) GTEST_SKIP() << testing::NoTablesMessage;
    tb::Registry tables;
    tb::registerTables(tables, folder, ignoreReport);
    RandomState rng{20261226};
    int32_t checked = 0;
    for (const std::string& name : tableNames(folder, ".rtbw")) {
        tb::Material m;
        ASSERT_TRUE(tb::parseTableName(name, m)) << name;
        int32_t faults = 0;
        for (int32_t i = 0; i < 60; ++i) {
            Position pos;
            if (!randomPosition(m, rng, pos)) continue;
            int32_t wdl;
            ASSERT_TRUE(tb::probeWdl(tables, pos, wdl)) << toFen(pos);
            Move moves[MaxMoves];
            const int32_t n = generateLegalMoves(pos, moves);
            int32_t best = n == 0 ? (isInCheck(pos, pos.sideToMove) ? -1 : 0) : -1;
            for (int32_t k = 0; k < n; ++k) {
                UndoRecord undo;
                makeMove(pos, moves[k], undo);
                int32_t child;
                const bool ok = tb::probeWdl(tables, pos, child);
                unmakeMove(pos, moves[k], undo);
                if (!ok) {  // a promotion to more men than the tables hold
                    best = std::max(best, outcomeOf(wdl));
                    continue;
                }
                best = std::max(best, -outcomeOf(child));
            }
            if (best != outcomeOf(wdl) && faults++ < 3) {
                ADD_FAILURE() << name << ": " << toFen(pos) << " probes " << wdl << ", its moves give " << best;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

// The DTZ a table stores for a position against the best of its moves'
// DTZ, each found two plies further on (the other side to move is not
// stored and is searched one ply): the same up to the rounding of tables
// that count in moves. An encoding fault in a DTZ table makes the two
// disagree.
TEST(TablebaseProbe, DistancesAgreeWithTheirMovesOverEveryTable) {
    const std::string folder = testing::syzygyFolder();
    if (folder.empty()) GTEST_SKIP() << testing::NoTablesMessage;
    tb::Registry tables;
    tb::registerTables(tables, folder, ignoreReport);
    RandomState rng{1226};
    int32_t checked = 0;
    for (const std::string& name : tableNames(folder, ".rtbz")) {
        tb::Material m;
        ASSERT_TRUE(tb::parseTableName(name, m)) << name;
        int32_t faults = 0;
        for (int32_t i = 0; i < 40; ++i) {
            Position pos;
            if (!randomPosition(m, rng, pos)) continue;
            int32_t dtz, wdl;
            ASSERT_TRUE(tb::probeDtz(tables, pos, dtz, wdl)) << toFen(pos);
            if (wdl == 0) {
                EXPECT_EQ(dtz, 0) << toFen(pos);
                continue;
            }
            Move moves[MaxMoves];
            const int32_t n = generateLegalMoves(pos, moves);
            if (n == 0) continue;
            int32_t best = 0;
            bool complete = true;
            for (int32_t k = 0; k < n; ++k) {
                int32_t d;
                if (!tb::dtzAfterMove(tables, pos, moves[k], d)) {
                    complete = false;  // a promotion beyond the tables
                    continue;
                }
                // A win takes its quickest winning move; a loss its longest
                // (most negative) defence.
                if (wdl > 0 && d > 0 && (best <= 0 || d < best)) best = d;
                if (wdl < 0 && d < best) best = d;
            }
            if (!complete) continue;
            ++checked;
            if (std::abs(best - dtz) > 1 && faults++ < 3) {
                ADD_FAILURE() << name << ": " << toFen(pos) << " has DTZ " << dtz << ", its moves give " << best;
            }
        }
    }
    EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace quendrel
