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

#include <optional>
#include <string>
#include <vector>

#include "search/context.h"
#include "uci/options.h"

namespace quendrel {

// Handles one command line. Returns false when the engine should exit.
bool handleCommand(Worker& ctx, const std::string& line);

// Reads and handles lines until "quit" or end of input. Loads the start
// position first and installs pollSearchInput.
void uciLoop(Worker& ctx);

// The next command: a line that waited during a search, else a line read
// from the input (blocking). False at the end of input, and once the lines
// that waited before a "quit" are taken (a search among them is dropped).
bool nextLine(std::string& line);

// Reads the lines that have already arrived, without blocking, and applies
// what they ask of the search; safe to call before the search has started.
void pollSearchInput(Worker& ctx);

// True once "quit" has been read during a command: nothing after it will be.
bool quitRequested();

// A fresh session, as at start-up (the fuzzers and tests run many in one
// process): nothing waiting, no quit seen; silent searches write no "info"
// lines.
void resetSession(bool silent);

// The command handlers, one per command word (tokens[0] is the word).
void sendIdentity();
void setPosition(Worker& ctx, const std::vector<std::string>& tokens);
void go(Worker& ctx, const std::vector<std::string>& tokens);

// "ucinewgame", or a "position startpos" with at most two moves: the
// table, the history, the killers and the table age start afresh.
void startNewGame(Worker& ctx);

// Game history kept for repetition detection after a "position" command:
// only positions since the last capture, pawn move or change of castling
// rights can recur, and of those at most this many are kept, which leaves
// room in the repetition table for the deepest search line.
constexpr size_t MaxHistoryKeys = 700;

}  // namespace quendrel
