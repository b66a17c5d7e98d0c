#pragma once
// The standard output the engine's replies and the tools' results are
// written to. One implementation per platform, each in its own file; the
// build compiles the target's own: console_posix.cpp and console_web.cpp
// (the bytes as they are; the broken pipe's signal ignored) and
// console_windows.cpp (binary mode; a broken pipe is no signal there).

namespace quendrel::platform {

// Called first thing in main, before anything is written. The Windows C
// runtime opens standard output in text mode, which writes every "\n" as
// "\r\n"; switched to binary, the replies are the same bytes on every
// system (GUIs read either ending).
void prepareOutput();

// For the engine, not the tools: a GUI that closes its end while a reply is
// being written must not kill the engine with a signal; the write fails
// instead and the command loop ends normally.
void surviveClosedOutput();

}  // namespace quendrel::platform
