#pragma once
// The UCI command loop. One line is one command; its first word picks the
// handler. Commands are carried out in the order they come. While a search
// or a "go perft" runs it polls the input (the search at its node-count
// checkpoints, through pollSearchInput): "stop", "ponderhit" and "isready"
// act at once unless a later "go" waits, to which they then belong; every
// other line waits, in order, until the command has answered. After a
// "stop" or "quit" nothing more is read until the answer is written, so
// that answers come in the order of the commands.
//
// "quit" ends every search, running or waiting, and then the engine; a
// perft before it is no search and runs to its count, and so do the other
// commands before it. The end of input ends at once a search that has no
// end of its own (infinite, pondering, or without any limit); otherwise it
// takes its turn as a final "quit" would: the searches before the last run
// to their ends, the last one ends at once, and every perft runs to its
// count.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "board/position.h"
#include "core/random.h"
#include "search/context.h"
#include "search/limits.h"
#include "search/threads.h"
#include "search/tt.h"
#include "tablebase/settings.h"
#include "uci/input.h"
#include "uci/options.h"

namespace quendrel {

// What a running command (a search or a perft) must know about the input.
// Lines that are not acted on while it runs wait in pending, in their order
// of arrival. What the input has asked of the command is kept until the
// command has answered, and every poll applies it again: a poll that comes
// before the search has set up its own state, which would drop a flag set
// on it, loses nothing.
struct SearchSession {
    std::deque<std::string> pending;
    bool holdBestMove = false;   // "go infinite", or "go ponder" until "ponderhit": answer only when released
    bool stopRequested = false;  // the running command is to end now
    bool ponderhit = false;      // "ponderhit" came for the running search
    bool searching = false;      // the running command is a search, not a perft
    bool endsByItself = false;   // the running search has a limit of its own
    bool quitRequested = false;  // "quit" has been read; nothing after it is
    bool silent = false;         // searches write no "info" lines
};


// The engine the command loop talks to: the game (the position the GUI set
// up), the option values, the endgame tables and their settings, the
// levels' random draws, the input it reads and the session of input and
// answers, the transposition table, the helper threads (none until the
// Threads option asks for them), and the main thread's worker, which
// searches a copy of the game's position so that the game is never the
// search's scratch; the engine lends it (and through it every helper) its
// endgame tables for each search. It is large (the worker's caches):
// start-up keeps it in static storage, a test on the heap. It is made with a
// transposition table of the default size (its pages not yet mapped), which
// the main worker searches with.
struct Engine {
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    TranspositionTable table;
    ThreadPool threads;  // after the table: its helpers end before the table goes
    Position position;
    EngineOptions options;
    tb::Tablebases tablebases;
    RandomState choices{freshSeed()};
    LineInput input;
    SearchSession session;
    SearchLimits request;  // the running search's: read by every thread until it has answered
    // A "position" line's position, built aside until the line proves sound;
    // the work area of a count and of a change of castling rules.
    Position scratch;
    Worker main;
};

// Handles one command line. Returns false when the engine should exit.
bool handleCommand(Engine& engine, const std::string& line);

// Reads and handles lines until "quit" or end of input. Loads the start
// position first and listens to the input (listenToInput).
void uciLoop(Engine& engine);

// The main worker's search polls the input (pollSearchInput) at its
// checkpoints; without that no "stop" or "ponderhit" can come.
void listenToInput(Engine& engine);

// The next command: a line that waited during a search, else a line read
// from the engine's input (blocking). False at the end of input, and once
// the lines that waited before a "quit" are taken (a search among them is
// dropped).
bool nextLine(Engine& engine, std::string& line);

// Reads the lines that have already arrived, without blocking, and applies
// what they ask of the search; safe to call before the search has started.
void pollSearchInput(Worker& ctx);

// A fresh session with the default options and the start position, as at
// start-up (the fuzzers and tests run many in one process): nothing
// waiting, no quit seen, not listening to the input; silent searches write
// no "info" lines. The worker's caches and the levels' draws are kept.
void resetEngine(Engine& engine, bool silent);

// The command handlers, one per command word (tokens[0] is the word).
void sendIdentity();
void setPosition(Engine& engine, const std::vector<std::string>& tokens);
void go(Engine& engine, const std::vector<std::string>& tokens);

// "ucinewgame", or a "position startpos" with at most two moves: the
// table, the history, the killers and the table age start afresh.
void startNewGame(Engine& engine);

// Game history kept for repetition detection after a "position" command:
// only positions since the last capture, pawn move or change of castling
// rights can recur, and of those at most this many are kept, which leaves
// room in the repetition table for the deepest search line.
constexpr size_t MaxHistoryKeys = 700;

}  // namespace quendrel
