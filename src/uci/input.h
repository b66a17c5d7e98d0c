#pragma once
// Line input from the GUI. Standard input is read through this module's own
// buffer, never through stdio, so that a search can ask without blocking
// whether a whole line has arrived. Lines are returned whole, whatever their
// length, without their line feed.

#include <string>

namespace quendrel {

// Blocks until a line is available; false at end of input or on an error.
// A last line without a line feed is still returned.
bool readLine(std::string& line);

// A complete line if one is already available, without blocking.
bool pollLine(std::string& line);

// True once the input has ended and every buffered line has been taken.
bool inputEnded();

// Reads from another descriptor from now on (tests feed lines through a
// pipe); buffered text and the end-of-input mark are dropped.
void setInputDescriptor(int fd);

}  // namespace quendrel
