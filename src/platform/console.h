#pragma once
// The standard output the engine's replies and the tools' results are
// written to. One implementation per platform, each in its own file; the
// build compiles the target's own: console_posix.cpp and console_web.cpp
// (nothing to set up) and console_windows.cpp (binary mode).

namespace quendrel::platform {

// Called first thing in main, before anything is written. The Windows C
// runtime opens standard output in text mode, which writes every "\n" as
// "\r\n"; switched to binary, the replies are the same bytes on every
// system (GUIs read either ending).
void prepareOutput();

}  // namespace quendrel::platform
