/*
 * Runs an engine as a child process and talks to it over two pipes. The constructor starts the
 * child, send and sendRaw write to its input, and readLine cuts its output into lines for waitFor
 * and readFor. Bytes read past the end of a line stay in buffer_, so these readers share one
 * stream and a line taken by one is gone for the others. startUciSession does the opening
 * handshake; kill, which the destructor also runs, ends the child and collects its exit status.
 */
#include "lib/uci_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quendrel::tooling {

namespace {

constexpr size_t ReadChunkBytes = 65536;
constexpr int64_t ExitPollIntervalMs = 2;

int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A dead engine must show up as a failed write, not kill the test runner.
// Done once per process; the child gets the default action back.
void ignoreSigpipe() {
    static const bool done = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

// A code of -1 means there is no exit code, because the process did not end by itself.
ProcessExit decodeStatus(int status) {
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status), 0};
    if (WIFSIGNALED(status)) return {false, -1, WTERMSIG(status)};
    return {false, -1, 0};
}

// For display only: quotes are not put back, so a word containing spaces can no longer be told
// from two words.
std::string joinWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        if (!text.empty()) text += ' ';
        text += w;
    }
    return text;
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a word even if nothing follows it, so "" yields an empty argument.
            // Quotes may also open mid-word: a" b"c becomes the single word a bc.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// Failures are not thrown but left in startError_, so callers check started() first, as
// startUciSession does.
UciProcess::UciProcess(const std::vector<std::string>& argv) : commandLine_(joinWords(argv)) {
    ignoreSigpipe();
    if (argv.empty()) {
        startError_ = "empty command line";
        return;
    }
    int inPipe[2];   // parent writes [1], child reads [0] as its stdin
    int outPipe[2];  // child writes [1] as its stdout, parent reads [0]
    // Close-on-exec keeps these descriptors out of other engines started later. One that inherited
    // the write end of this output pipe would hold it open after this engine died, and its end
    // would go unnoticed. The copies made by dup2 for the child's stdin and stdout do not have the
    // flag.
    if (pipe2(inPipe, O_CLOEXEC) != 0) {
        startError_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        startError_ = std::string("pipe: ") + std::strerror(errno);
        close(inPipe[0]);
        close(inPipe[1]);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so without this the engine would inherit the
    // parent's setting.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own, so that killing it also ends anything it started
    // (an engine behind a wrapper script).
    posix_spawnattr_setpgroup(&attributes, 0);
    // The two attributes set above take effect only if their flags are given here.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end with a null pointer.
    args.push_back(nullptr);

    pid_t pid = -1;
    // Looks the program up in PATH and returns the error number itself, hence strerror(rc) below
    // and not errno.
    const int rc = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must drop the child's ends: while it held the output's write end itself, reading
    // would never report the end of file.
    close(inPipe[0]);
    close(outPipe[1]);
    if (rc != 0) {
        startError_ = "cannot start " + argv[0] + ": " + std::strerror(rc);
        close(inPipe[1]);
        close(outPipe[0]);
        return;
    }
    pid_ = pid;
    toChild_ = inPipe[1];
    fromChild_ = outPipe[0];
    // Non-blocking, so a read that finds nothing after poll returns to the loop in readLine, where
    // the deadline is checked.
    fcntl(fromChild_, F_SETFL, fcntl(fromChild_, F_GETFL) | O_NONBLOCK);
}

UciProcess::~UciProcess() { kill(); }

bool UciProcess::writeAll(std::string_view bytes) {
    if (toChild_ < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = write(toChild_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;  // EPIPE: the engine is gone
        }
        // A pipe may accept only part of the text, so the rest is tried again until all is
        // written.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool UciProcess::send(std::string_view line) {
    std::string text(line);
    text += '\n';
    return writeAll(text);
}

// Adds no newline, so the caller can send part of a line or several at once.
bool UciProcess::sendRaw(std::string_view bytes) { return writeAll(bytes); }

void UciProcess::closeInput() {
    if (toChild_ >= 0) close(toChild_);
    // Marks the input as closed, so a second call does nothing and later sends return false.
    toChild_ = -1;
}

bool UciProcess::takeBufferedLine(std::string& line) {
    const size_t end = buffer_.find('\n');
    if (end == std::string::npos) return false;
    line.assign(buffer_, 0, end);
    // Removes the newline too but keeps what follows: from "readyok\ninfo" the line is "readyok"
    // and "info" waits for its rest.
    buffer_.erase(0, end + 1);
    return true;
}

ReadStatus UciProcess::readLine(std::string& line, int64_t timeoutMs) {
    const int64_t deadline = steadyMs() + timeoutMs;
    char chunk[ReadChunkBytes];
    for (;;) {
        // Buffered lines come first, even when the time is up or the output has closed. With a
        // timeout of 0 only these are returned; the pipe is not looked at.
        if (takeBufferedLine(line)) return ReadStatus::Line;
        if (outputClosed_ || fromChild_ < 0) {
            // A last line without its newline still counts as a line.
            if (buffer_.empty()) return ReadStatus::Closed;
            line.swap(buffer_);
            buffer_.clear();
            return ReadStatus::Line;
        }
        const int64_t left = deadline - steadyMs();
        if (left <= 0) return ReadStatus::Timeout;
        pollfd waiting{fromChild_, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            outputClosed_ = true;
            continue;
        }
        // A timeout or an interrupted poll goes round again, and the deadline check above decides
        // whether to stop.
        if (ready <= 0) continue;
        const ssize_t n = read(fromChild_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            outputClosed_ = true;
        }
    }
}

std::optional<std::string> UciProcess::waitFor(std::string_view prefix, int64_t timeoutMs, std::vector<std::string>* seen) {
    // One deadline covers all the lines, so an engine that keeps printing other output cannot
    // stretch the wait.
    const int64_t deadline = steadyMs() + timeoutMs;
    std::string line;
    for (;;) {
        const int64_t left = deadline - steadyMs();
        // An empty result means either a timeout or closed output; outputClosed() tells them
        // apart.
        if (readLine(line, left > 0 ? left : 0) != ReadStatus::Line) return std::nullopt;
        if (seen) seen->push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
}

std::vector<std::string> UciProcess::readFor(int64_t periodMs) {
    const int64_t deadline = steadyMs() + periodMs;
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
        const int64_t left = deadline - steadyMs();
        // Stops at the deadline even if whole lines are still buffered; those stay for the next
        // reader.
        if (left <= 0 || readLine(line, left) != ReadStatus::Line) return lines;
        lines.push_back(line);
    }
}

std::optional<ProcessExit> UciProcess::waitExit(int64_t timeoutMs) {
    // A child can be collected only once, so its status is kept and repeated calls return the same
    // answer.
    if (exit_ || pid_ <= 0) return exit_;
    const int64_t deadline = steadyMs() + timeoutMs;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exit_ = decodeStatus(status);
            return exit_;
        }
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (steadyMs() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(ExitPollIntervalMs));
    }
}

void UciProcess::kill() {
    // Skipped once the child has been collected, since the system may have given its process id to
    // another process.
    if (pid_ > 0 && !exit_) {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        int status = 0;
        // Waits without a time limit, which SIGKILL keeps short, and repeats if a signal
        // interrupts it. Without the wait a zombie would remain.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exit_ = decodeStatus(status);
    }
    closeInput();
    if (fromChild_ >= 0) close(fromChild_);
    fromChild_ = -1;
    // Later reads return what is left in the buffer and then report Closed.
    outputClosed_ = true;
}

bool startUciSession(UciProcess& engine, const std::vector<std::string>& options, int64_t timeoutMs, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!engine.started()) return fail(engine.startError());
    if (!engine.send("uci") || !engine.waitFor("uciok", timeoutMs)) return fail("no \"uciok\" from " + engine.commandLine());
    for (const std::string& option : options) {
        // Split at the first '=', so the value may contain more of them. "Hash=16" becomes
        // "setoption name Hash value 16", while an option without '=' is sent as a name alone, as
        // buttons need.
        const size_t eq = option.find('=');
        const std::string name = option.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : option.substr(eq + 1);
        engine.send("setoption name " + name + (eq == std::string::npos ? "" : " value " + value));
    }
    // The answer comes after the options have been read, so the engine is ready with them in
    // place. It also catches an engine that died during the unchecked sends above.
    if (!engine.send("isready") || !engine.waitFor("readyok", timeoutMs)) return fail("no \"readyok\" from " + engine.commandLine());
    return true;
}

}  // namespace quendrel::tooling
