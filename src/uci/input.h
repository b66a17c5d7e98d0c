#pragma once
// Line input from the GUI. Reads standard input through its own buffer so
// that a search can ask, without blocking, whether a whole line has arrived.
// Lines are returned whole, whatever their length.

#include <string>

namespace quendrel {

// Blocks until a line is available; false at end of input or on an error.
bool readLine(std::string& line);

// A complete line if one is already available, without blocking.
bool pollLine(std::string& line);

}  // namespace quendrel
