#pragma once
// A UCI engine running as a child process, driven over two pipes the way a
// GUI drives it. Every read has a deadline, so an engine that hangs makes the
// caller fail instead of blocking it; a write to an engine that has died
// reports failure instead of raising SIGPIPE. The child is killed when the
// object goes away.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace quendrel::tooling {

enum class ReadStatus {
    Line,     // a whole line arrived
    Timeout,  // the deadline passed first
    Closed,   // the engine closed its output (it exited or crashed)
};

struct ProcessExit {
    bool exited;     // ended by exit(): code is valid
    int32_t code;    // exit code when exited
    int32_t signal;  // terminating signal otherwise
};

// Splits a command line at spaces and tabs; double quotes group a word.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

class UciProcess {
public:
    // Starts argv[0] (searched in PATH when it has no slash) with argv.
    // Check started() and startError() afterwards.
    explicit UciProcess(const std::vector<std::string>& argv);
    explicit UciProcess(std::string_view commandLine) : UciProcess(splitCommandLine(commandLine)) {}
    ~UciProcess();

    UciProcess(const UciProcess&) = delete;
    UciProcess& operator=(const UciProcess&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& startError() const { return startError_; }
    const std::string& commandLine() const { return commandLine_; }
    // True once the engine's output has ended and every line was read.
    bool outputClosed() const { return outputClosed_ && buffer_.empty(); }

    // Writes the line and a newline. False when the engine no longer reads.
    bool send(std::string_view line);
    // Writes exactly these bytes (for malformed input such as "\r\n" or NULs).
    bool sendRaw(std::string_view bytes);
    // Ends the engine's input, as a GUI closing the pipe does.
    void closeInput();

    // One line without its newline, waiting at most timeoutMs.
    ReadStatus readLine(std::string& line, int64_t timeoutMs);

    // Reads lines until one starts with prefix, for at most timeoutMs in
    // all. Every line read is appended to seen (the match last). Returns the
    // matching line, or nullopt on timeout or when the output closed.
    std::optional<std::string> waitFor(std::string_view prefix, int64_t timeoutMs, std::vector<std::string>* seen = nullptr);

    // Every line that arrives within the next periodMs.
    std::vector<std::string> readFor(int64_t periodMs);

    // The exit status once the process has ended, waiting at most timeoutMs.
    std::optional<ProcessExit> waitExit(int64_t timeoutMs);

    // Kills the child (SIGKILL) and reaps it; safe to call more than once.
    void kill();

private:
    bool writeAll(std::string_view bytes);
    bool takeBufferedLine(std::string& line);

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    bool outputClosed_ = false;
    std::optional<ProcessExit> exit_;
    std::string buffer_;
    std::string startError_;
    std::string commandLine_;
};

// "uci" .. "uciok", every option as "setoption name N value V" (each
// option text is "N=V"), then "isready" .. "readyok". False, with the
// reason in error, when the engine does not answer in time.
bool startUciSession(UciProcess& engine, const std::vector<std::string>& options, int64_t timeoutMs, std::string* error = nullptr);

}  // namespace quendrel::tooling
