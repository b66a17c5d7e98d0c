#pragma once
// A referee for one game between two UCI engines. It keeps the game on its
// own board, sends each engine the position and both clocks, charges the
// thinking time to the mover's clock, checks every answer against the legal
// move list, and ends the game by the rules: mate, stalemate, threefold
// repetition, the fifty-move rule, insufficient material, or a move cap
// (adjudicated a draw). An illegal move, a crash, silence or a flag fall
// loses the game; the first three are engine faults.

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"
#include "lib/uci_process.h"

namespace quendrel::tooling {

struct TimeControl {
    int64_t baseMs = 1000;
    int64_t incrementMs = 20;
    // Pipes and scheduling add a few milliseconds to every measured move; a
    // clock may run this far below zero before the flag falls.
    int64_t toleranceMs = 25;
    // After the clock (and tolerance) has run out, how long to wait for a
    // late answer before calling the engine silent.
    int64_t hangGraceMs = 2000;
};

struct GameConfig {
    TimeControl clock;
    int32_t maxPlies = 400;          // move cap, counted from the opening's end
    std::string startFen;            // empty: the standard start position
    bool chess960 = false;           // Chess960 castling rules (the engines need UCI_Chess960 on)
    std::vector<std::string> opening;  // moves played before the engines take over
};

enum class GameResult { WhiteWins, BlackWins, Draw };

enum class EndReason {
    Checkmate,
    Stalemate,
    Repetition,
    FiftyMoves,
    InsufficientMaterial,
    MoveCap,
    TimeLoss,     // answered, but after its clock ran out
    IllegalMove,  // fault: a move not legal in the position, or unreadable
    Crash,        // fault: the engine's output closed (it exited or died)
    NoAnswer,     // fault: no "bestmove" long after the clock ran out
    BadOpening,   // the opening line itself is not legal: no game
};

struct GameRecord {
    GameResult result = GameResult::Draw;
    EndReason reason = EndReason::MoveCap;
    int32_t loser = -1;               // colour that lost by fault or time, else -1
    std::vector<std::string> moves;   // opening and game moves, as sent
    std::string lastPositionCommand;  // what the losing or last engine was sent
    std::string lastGoCommand;
    std::vector<std::string> lastOutput;  // that engine's lines for its last move
    std::string detail;               // the illegal text, the exit status, ...
    int64_t remainingMs[2] = {0, 0};
};

const char* endReasonName(EndReason reason);
const char* resultText(GameResult result);  // "1-0", "0-1", "1/2-1/2"
bool isFault(EndReason reason);

// Plays one game. Both engines must have finished their "uci" start
// (startUciSession); "ucinewgame" is sent here.
GameRecord playGame(UciProcess& white, UciProcess& black, const GameConfig& config);

// Builds the engine library's tables once (thread-safe); needed before any
// Position is loaded. playGame calls it itself.
void ensureEngineTables();

// The legal move of the position whose coordinate text this is, or NoMove.
// Stricter than the engine's own reader: a promotion must name its piece (in
// either case) and nothing may follow the move.
Move legalMoveFromText(Position& pos, const std::string& text);

// A few short, sound opening lines to vary the games.
const std::vector<std::vector<std::string>>& builtInOpenings();

}  // namespace quendrel::tooling
