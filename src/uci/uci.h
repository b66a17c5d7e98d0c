#pragma once
// The UCI command loop. One line is one command; its first word picks the
// handler. While a search or a "go perft" runs it polls the input (the
// search at its node-count checkpoints, through pollSearchInput): "quit"
// ends the command and the engine at once, whatever waits; "stop",
// "ponderhit" and "isready" act at once unless a later "go" waits, to which
// they then belong; every other line waits, in order, until the command has
// answered. After a "stop" or "quit" nothing more is read until the answer
// is written, so that answers come in the order of the commands. The end of
// input during a command acts as "quit".

#include <optional>
#include <string>
#include <vector>

#include "search/context.h"
#include "uci/options.h"

namespace quendrel {

// Handles one command line. Returns false when the engine should exit.
bool handleCommand(EngineContext& ctx, const std::string& line);

// Reads and handles lines until "quit" or end of input. Loads the start
// position first and installs pollSearchInput.
void uciLoop(EngineContext& ctx);

// The next command: a line that waited during a search, else a line read
// from the input (blocking). False at the end of input.
bool nextLine(std::string& line);

// Reads the lines that have already arrived, without blocking, and applies
// what they ask of the search; safe to call before the search has started.
void pollSearchInput(EngineContext& ctx);

// True once "quit", or the end of input, has come during a command.
bool quitRequested();

// A fresh session, as at start-up (the fuzzers and tests run many in one
// process): nothing waiting, no quit seen; silent searches write no "info"
// lines.
void resetSession(bool silent);

// The command handlers, one per command word (tokens[0] is the word).
void sendIdentity();
void setPosition(EngineContext& ctx, const std::vector<std::string>& tokens);
void go(EngineContext& ctx, const std::vector<std::string>& tokens);

// "ucinewgame", or a "position startpos" with at most two moves: the
// table, the history, the killers and the table age start afresh.
void startNewGame(EngineContext& ctx);

// Game history kept for repetition detection after a "position" command:
// only positions since the last capture, pawn move or change of castling
// rights can recur, and of those at most this many are kept, which leaves
// room in the repetition table for the deepest search line.
constexpr size_t MaxHistoryKeys = 700;

}  // namespace quendrel
