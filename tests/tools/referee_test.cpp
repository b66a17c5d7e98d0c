// The referee against scripted engines that play given moves, misbehave on
// cue, or are never asked because the game is already over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/referee.h"

namespace quendrel::tooling {
namespace {

// Limits only the opening handshake, apart from the game clock, so a slow process start does not
// count as a fault in the tests with short clocks.
constexpr int64_t SessionWaitMs = 5000;

// A fake engine: answers "uci" and "isready", and plays its arguments in
// turn, one per "go". "crash" exits, "silent" never answers, "slow" waits
// before playing the next word.
constexpr const char* ScriptedEngine = R"(
while IFS= read -r line; do
  case "$line" in
    uci) echo "id name scripted"; echo uciok;;
    isready) echo readyok;;
    go*)
      case "$1" in
        crash) exit 3;;
        silent) ;;
        slow) sleep 0.5; echo "bestmove $2"; shift;;
        *) echo "info depth 1"; echo "bestmove $1 ponder a1a1";;
      esac
      [ $# -gt 0 ] && shift;;
  esac
done
)";

// With sh -c, the word after the script becomes $0. "scripted" fills that place so that the first
// move is $1; without it the first move would be lost. Once the moves run out, $1 is empty and the
// engine answers "bestmove" without a move.
std::vector<std::string> scripted(const std::vector<std::string>& moves) {
    std::vector<std::string> argv = {"/bin/sh", "-c", ScriptedEngine, "scripted"};
    argv.insert(argv.end(), moves.begin(), moves.end());
    return argv;
}

// One scripted game and the end it must reach. An engine that should never be asked has an empty
// move list.
struct GameCase {
    const char* name;
    const char* fen;  // "" for the start position
    std::vector<std::string> opening;
    std::vector<std::string> whiteMoves;
    std::vector<std::string> blackMoves;
    // Counts engine moves only: with one opening move and a cap of 3, the record holds 4 moves.
    // With 0 the game ends before either engine is asked.
    int32_t maxPlies;
    EndReason reason;
    GameResult result;
    // The side whose engine was at fault, or -1 when neither was. A checkmate also has -1: the
    // result alone tells who won.
    int32_t loser;
    size_t plies;  // moves in the record, opening included
};

// Starts two new processes for each game, so both scripts begin at their first word. A failed
// handshake is recorded without stopping, and the game is still tried.
GameRecord play(const GameCase& c, const TimeControl& clock) {
    UciProcess white(scripted(c.whiteMoves));
    UciProcess black(scripted(c.blackMoves));
    EXPECT_TRUE(startUciSession(white, {}, SessionWaitMs));
    EXPECT_TRUE(startUciSession(black, {}, SessionWaitMs));
    GameConfig config;
    config.clock = clock;
    config.maxPlies = c.maxPlies;
    config.startFen = c.fen;
    config.opening = c.opening;
    return playGame(white, black, config);
}

void check(const GameCase& c, const GameRecord& r) {
    // Wrapping one side in std::string compares the text, not pointers, and a failure prints
    // readable names.
    EXPECT_EQ(endReasonName(r.reason), std::string(endReasonName(c.reason))) << c.name << ": " << r.detail;
    EXPECT_EQ(resultText(r.result), std::string(resultText(c.result))) << c.name;
    EXPECT_EQ(r.loser, c.loser) << c.name;
    EXPECT_EQ(r.moves.size(), c.plies) << c.name;
}

constexpr GameResult W = GameResult::WhiteWins;
constexpr GameResult B = GameResult::BlackWins;
constexpr GameResult D = GameResult::Draw;

TEST(Referee, EndsGamesByTheRules) {
    // Worked cases: in the knight shuffle the start position stands after 0, 4 and 8 plies, its
    // third occurrence. A count of 99 reaches 100 with one quiet move, while the king's capture
    // sets it back to 0 and the game runs on to its cap. Cases with a cap of 0 show that the
    // material is not judged insufficient: such a game would end for that reason, not at the cap.
    const GameCase cases[] = {
        {"fool's mate", "", {"f2f3", "e7e5", "g2g4"}, {}, {"d8h4"}, 100, EndReason::Checkmate, B, -1, 4},
        {"mated at the start", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", {}, {}, {}, 100, EndReason::Checkmate, W, -1, 0},
        {"stalemating move", "7k/8/8/6Q1/8/8/8/K7 w - - 0 1", {}, {"g5g6"}, {}, 100, EndReason::Stalemate, D, -1, 1},
        {"knights shuffle back", "", {}, {"g1f3", "f3g1", "g1f3", "f3g1"}, {"g8f6", "f6g8", "g8f6", "f6g8"}, 100,
         EndReason::Repetition, D, -1, 8},
        {"fiftieth move", "7k/8/8/8/8/8/R7/K7 w - - 99 80", {}, {"a2b2"}, {}, 100, EndReason::FiftyMoves, D, -1, 1},
        {"capture resets the count", "7k/8/8/8/8/8/r7/KR6 w - - 99 80", {}, {"a1a2"}, {"h8g8"}, 2, EndReason::MoveCap,
         D, -1, 2},
        {"king takes the last piece", "7k/8/8/8/8/8/1r6/K7 w - - 0 1", {}, {"a1b2"}, {}, 100,
         EndReason::InsufficientMaterial, D, -1, 1},
        {"bare kings", "8/8/8/4k3/8/8/8/4K3 w - - 0 1", {}, {}, {}, 100, EndReason::InsufficientMaterial, D, -1, 0},
        {"king and knight", "8/8/8/4k3/8/8/8/3NK3 w - - 0 1", {}, {}, {}, 100, EndReason::InsufficientMaterial, D, -1, 0},
        {"bishops on one colour", "8/8/8/4k3/2b5/8/8/3BK3 w - - 0 1", {}, {}, {}, 100, EndReason::InsufficientMaterial,
         D, -1, 0},
        {"bishops on both colours", "8/8/8/2b1k3/8/8/8/3BK3 w - - 0 1", {}, {}, {}, 0, EndReason::MoveCap, D, -1, 0},
        {"two knights can still mate", "8/8/8/4k3/8/8/8/2NNK3 w - - 0 1", {}, {}, {}, 0, EndReason::MoveCap, D, -1, 0},
        {"a pawn can still mate", "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", {}, {}, {}, 0, EndReason::MoveCap, D, -1, 0},
        {"move cap counts engine moves", "", {"e2e4"}, {"g1f3"}, {"e7e5", "b8c6"}, 3, EndReason::MoveCap, D, -1, 4},
        {"opening not legal", "", {"e2e5"}, {}, {}, 100, EndReason::BadOpening, D, -1, 0},
    };
    const TimeControl clock;
    for (const GameCase& c : cases) check(c, play(c, clock));
}

TEST(Referee, EngineFaultsLoseTheGame) {
    const char* promotionFen = "7k/4P3/8/8/8/8/8/K7 w - - 0 1";
    // The faulty move is not recorded, so plies counts only the moves before it. A missing
    // promotion piece is a fault, but its letter may be in either case; those two games run to the
    // cap of 2, and the black king's reply h8h7 answers the check along the eighth rank.
    const GameCase cases[] = {
        {"not a legal move", "", {}, {"e2e5"}, {}, 100, EndReason::IllegalMove, B, White, 0},
        {"no move at all", "", {}, {"a1a1"}, {}, 100, EndReason::IllegalMove, B, White, 0},
        {"black plays white's move", "", {}, {"e2e4"}, {"d2d4"}, 100, EndReason::IllegalMove, W, Black, 1},
        {"promotion without its piece", promotionFen, {}, {"e7e8"}, {}, 100, EndReason::IllegalMove, B, White, 0},
        {"promotion in lower case", promotionFen, {}, {"e7e8q"}, {"h8h7"}, 2, EndReason::MoveCap, D, -1, 2},
        {"promotion in upper case", promotionFen, {}, {"e7e8R"}, {"h8h7"}, 2, EndReason::MoveCap, D, -1, 2},
        {"exits when asked to move", "", {}, {"e2e4"}, {"crash"}, 100, EndReason::Crash, W, Black, 1},
        {"never answers", "", {}, {"silent"}, {}, 100, EndReason::NoAnswer, B, White, 0},
        {"answers after its flag fell", "", {}, {"e2e4"}, {"slow", "e7e5"}, 100, EndReason::TimeLoss, W, Black, 1},
    };
    TimeControl clock;
    // The times are chosen around the half second that "slow" sleeps: 500 ms is past the 200 ms
    // clock but within clock plus grace, 700 ms, so the answer comes late and loses on time.
    // "silent" outlasts both and counts as no answer.
    clock.baseMs = 200;
    clock.incrementMs = 0;
    clock.hangGraceMs = 500;
    for (const GameCase& c : cases) {
        const GameRecord r = play(c, clock);
        check(c, r);
        // The engine at fault had been asked to move, so the go command it failed on must be in
        // the record.
        if (c.loser >= 0) {
            EXPECT_FALSE(r.lastGoCommand.empty()) << c.name;
        }
    }
}

TEST(Referee, SendsThePositionAndBothClocks) {
    // Black is to move after the opening and stays silent, so the commands recorded last are the
    // first ones sent in the game.
    const GameCase c = {"", "", {"e2e4"}, {}, {"silent"}, 100, EndReason::NoAnswer, W, Black, 1};
    TimeControl clock;
    clock.baseMs = 300;
    clock.incrementMs = 7;
    clock.hangGraceMs = 100;
    const GameRecord r = play(c, clock);
    EXPECT_EQ(r.lastPositionCommand, "position startpos moves e2e4");
    // Both clocks are still at 300: the opening move uses no time and earns no increment.
    EXPECT_EQ(r.lastGoCommand, "go wtime 300 btime 300 winc 7 binc 7");
}

TEST(Referee, OpeningsAreLegal) {
    for (const auto& line : builtInOpenings()) {
        // The cap of 0 stops the game once the opening is played, so no engine needs a move. An
        // illegal opening move would end it as BadOpening, and the record must hold the whole
        // line.
        GameCase c = {"", "", line, {}, {}, 0, EndReason::MoveCap, D, -1, line.size()};
        check(c, play(c, TimeControl{}));
    }
}

}  // namespace
}  // namespace quendrel::tooling
