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
// (from the start position depth 6 takes about two seconds, depth 7 most of
// a minute, and each ply after that some thirty times as long), and the
// engine reads no input until the count is done; but a whole number up to
// it is a real request, and anything larger is taken for a typo.
constexpr int32_t MaxPerftDepth = 20;

// The depth that text names, or nullopt unless it is a plain whole number
// from 0 to MaxPerftDepth.
std::optional<int32_t> readPerftDepth(std::string_view text);

// Why text is no perft depth, in words for the user.
std::string badPerftDepthMessage(std::string_view text);

// "<move>: <count>" for every legal root move, in legal-list order, a blank
// line, then "Nodes searched: <total>". The position is left as it was.
void writePerftDivide(const Position& pos, int32_t depth);

// "d": the diagram, rank 8 at the top, then Fen, Key and Checkers lines.
void showBoard(const Position& pos);

// "eval": each term's opening and endgame halves, the phase, the blend and
// the final score, which is the one the search uses.
void showEvaluation(const Position& pos);

// A "go" line that holds the word "perft" is this command and no search:
// the divide of the depth after the word, or an info string for a bad one.
// Returns false, having done nothing, when the line has no "perft".
bool goPerft(const Position& pos, const std::vector<std::string>& tokens);

}  // namespace quendrel
