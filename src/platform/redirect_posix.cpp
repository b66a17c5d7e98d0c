/*
 * Redirects standard output at the descriptor level, so buffered stdio text and raw descriptor
 * writes both land in the temporary file, and prepares input as a prefilled pipe. A capture goes
 * from start through repeated takes to end, with its state in the caller's OutputCapture. A start
 * that fails halfway uses end to undo itself.
 */
#include "platform/redirect.h"

#include <fcntl.h>
#include <unistd.h>

namespace quendrel::platform {

bool redirectSupported() { return true; }

bool startOutputCapture(OutputCapture& capture) {
    // Text buffered before the capture belongs to the old output; flushed after dup2, it would
    // land in the file.
    std::fflush(stdout);
    capture.file = std::tmpfile();
    if (capture.file == nullptr) return false;
    capture.savedOutput = dup(fileno(stdout));
    if (capture.savedOutput < 0 || dup2(fileno(capture.file), fileno(stdout)) < 0) {
        endOutputCapture(capture);
        return false;
    }
    return true;
}

std::optional<std::string> takeCapturedOutput(OutputCapture& capture) {
    if (capture.file == nullptr) return std::nullopt;
    std::fflush(stdout);
    const int fd = fileno(stdout);
    // Writes advance this same offset, so it equals the length: 12 bytes since the last take give
    // 12.
    const off_t end = lseek(fd, 0, SEEK_CUR);
    if (end < 0 || lseek(fd, 0, SEEK_SET) < 0) return std::nullopt;
    std::string text(static_cast<size_t>(end), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    // Truncation leaves the offset alone; without the seek, the next write would follow a gap of
    // zero bytes.
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) < 0) return std::nullopt;
    return text;
}

void endOutputCapture(OutputCapture& capture) {
    std::fflush(stdout);
    if (capture.savedOutput >= 0) {
        dup2(capture.savedOutput, fileno(stdout));
        close(capture.savedOutput);
        capture.savedOutput = -1;
    }
    if (capture.file != nullptr) std::fclose(capture.file);
    capture.file = nullptr;
}

bool openInputPipe(const std::string& text, InputPipe& pipe) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pipe.readEnd = fds[0];
    pipe.writeEnd = fds[1];
    for (size_t written = 0; written < text.size();) {
        const ssize_t n = write(pipe.writeEnd, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    fcntl(pipe.readEnd, F_SETFL, fcntl(pipe.readEnd, F_GETFL) | O_NONBLOCK);
    return true;
}

void closeInputPipe(InputPipe& pipe) {
    if (pipe.writeEnd >= 0) close(pipe.writeEnd);
    if (pipe.readEnd >= 0) close(pipe.readEnd);
    pipe = InputPipe{};
}

}  // namespace quendrel::platform
