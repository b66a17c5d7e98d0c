#pragma once
// Commands for a person at the console rather than for a GUI: "d" draws the
// board with its FEN, hash key and checkers; "eval" takes the static
// evaluation apart term by term; "go perft N" counts the legal move tree
// below every root move. The perft tool prints its count through the same
// code, so both give the same lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/position.h"

namespace quendrel {

// The deepest perft accepted. Far beyond what finishes in reasonable time
// (from the start position depth 7 takes some seconds, and each ply after
// that some thirty times as long, though "go perft" can be stopped); but a
// whole number up to it is a real request, and anything larger is taken for
// a typo.
constexpr int32_t MaxPerftDepth = 20;

// The depth that text names, or nullopt unless it is a plain whole number
// from 0 to MaxPerftDepth.
std::optional<int32_t> readPerftDepth(std::string_view text);

// Why text is no perft depth, in words for the user.
std::string badPerftDepthMessage(std::string_view text);

// Asked now and then during a long count, with the owner given beside it;
// true ends the count early.
using PerftPoll = bool (*)(void* owner);

// "<move>: <count>" for every legal root move, in legal-list order, a blank
// line, then "Nodes searched: <total>". The moves are made and unmade on
// pos, which is left as it was (a count ended early included). With a poll the count can be ended early: the divide then lists the root
// moves counted in full, and the last line, marked as partial, counts every
// leaf found so far, those below the unfinished root move included.
void writePerftDivide(Position& pos, int32_t depth, PerftPoll poll = nullptr, void* owner = nullptr);

// "d": the diagram, rank 8 at the top, then Fen, Key and Checkers lines.
void showBoard(const Position& pos);

// "eval": each term's opening and endgame halves, the phase, the blend and
// the final score, which is the one the search uses.
void showEvaluation(const Position& pos);

// What ends the last line of a count that was ended early.
inline constexpr std::string_view PartialCountMark = " (stopped: partial count)";

// A "go" line that holds the word "perft" is this command and no search.
bool isPerftCommand(const std::vector<std::string>& tokens);

// That command: the divide of the depth after the word (polling as
// writePerftDivide does), or an info string for a bad one.
void goPerft(Position& pos, const std::vector<std::string>& tokens, PerftPoll poll, void* owner);

}  // namespace quendrel
