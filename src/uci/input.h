#pragma once
// Line input from the GUI. Standard input is read through this module's own
// buffer, never through stdio, so that a search can ask without blocking
// whether a whole line has arrived. Lines are returned whole, whatever their
// length, without their line feed.

#include <cstddef>
#include <string>

#include "platform/input.h"

namespace quendrel {

// One engine's input: the descriptor it reads, what the platform keeps
// about it, and the text read but not yet returned. The process has one
// standard input, so one engine reads it (the start-up's); tests feed
// theirs through pipes.
struct LineInput {
    int fd = 0;
    platform::InputSourceHandle source;  // set up at the first read
    std::string buffer;                  // text read but not yet returned, from offset start
    size_t start = 0;
    bool ended = false;  // the descriptor reported end of input or an error
};

// Blocks until a line is available; false at end of input or on an error.
// A last line without a line feed is still returned.
bool readLine(LineInput& input, std::string& line);

// A complete line if one is already available, without blocking.
bool pollLine(LineInput& input, std::string& line);

// True once the input has ended and every buffered line has been taken.
bool inputEnded(const LineInput& input);

// Reads from another descriptor from now on (tests feed lines through a
// pipe); buffered text and the end-of-input mark are dropped.
void setInputDescriptor(LineInput& input, int fd);

}  // namespace quendrel
