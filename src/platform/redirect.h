#pragma once
// The standard streams pointed elsewhere, for the tests and fuzzers that run
// the engine inside their own process: standard output into a temporary
// file, read back command by command, and the engine's input from a pipe
// that already holds a whole session. One implementation per platform, each
// in its own file; the build compiles the target's own: redirect_posix.cpp
// (descriptors, dup2 and pipes), redirect_windows.cpp and redirect_web.cpp
// (nothing is redirected there).

#include <cstdio>
#include <optional>
#include <string>

namespace quendrel::platform {

// True where this build can redirect the streams at all.
bool redirectSupported();

struct OutputCapture {
    std::FILE* file = nullptr;  // null: nothing is captured
    int savedOutput = -1;       // where standard output went before
};

// Points standard output at a new temporary file; false, with nothing
// changed, where that cannot be done.
bool startOutputCapture(OutputCapture& capture);
// Everything written since the capture started or since the last take, the
// file then emptied; nullopt when nothing is captured or it cannot be read.
std::optional<std::string> takeCapturedOutput(OutputCapture& capture);
// Standard output goes where it went before; the file is closed.
void endOutputCapture(OutputCapture& capture);

struct InputPipe {
    int readEnd = -1;  // -1: no pipe
    int writeEnd = -1;
};

// A pipe holding `text`, which is written before anything reads it and so
// must fit in the pipe. Its read end does not block: a read of the empty
// pipe fails at once, which the line input takes for the end of input.
// False where no such pipe can be made.
bool openInputPipe(const std::string& text, InputPipe& pipe);
void closeInputPipe(InputPipe& pipe);

}  // namespace quendrel::platform
