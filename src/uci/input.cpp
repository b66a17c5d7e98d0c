#include "uci/input.h"

#include <cstddef>

namespace quendrel {

namespace {

constexpr size_t ReadChunkBytes = 4096;
// Consumed text is dropped from the front of the buffer once it is this long.
constexpr size_t CompactAfterBytes = 1 << 16;

// Moves the next whole line out of the buffer.
bool takeLine(LineInput& input, std::string& line) {
    const size_t end = input.buffer.find('\n', input.start);
    if (end == std::string::npos) return false;
    line.assign(input.buffer, input.start, end - input.start);
    input.start = end + 1;
    if (input.start == input.buffer.size()) {
        input.buffer.clear();
        input.start = 0;
    } else if (input.start >= CompactAfterBytes) {
        input.buffer.erase(0, input.start);
        input.start = 0;
    }
    return true;
}

// After the end of input, whatever is left is the last line.
bool takeRest(LineInput& input, std::string& line) {
    if (input.start == input.buffer.size()) return false;
    line.assign(input.buffer, input.start);
    input.buffer.clear();
    input.start = 0;
    return true;
}

platform::InputSource& sourceOf(LineInput& input) {
    if (!input.source) input.source = platform::openInput(input.fd);
    return *input.source;
}

// One read into the buffer; false (and the end marked) when nothing came.
bool fill(LineInput& input) {
    char chunk[ReadChunkBytes];
    const size_t n = platform::readBytes(sourceOf(input), chunk, sizeof chunk);
    if (n == 0) {
        input.ended = true;
        return false;
    }
    input.buffer.append(chunk, n);
    return true;
}

}  // namespace

bool readLine(LineInput& input, std::string& line) {
    while (true) {
        if (takeLine(input, line)) return true;
        if (input.ended || !fill(input)) return takeRest(input, line);
    }
}

bool pollLine(LineInput& input, std::string& line) {
    while (true) {
        if (takeLine(input, line)) return true;
        if (input.ended) return takeRest(input, line);
        if (!platform::bytesWaiting(sourceOf(input))) return false;
        if (!fill(input)) return takeRest(input, line);
    }
}

bool inputEnded(const LineInput& input) { return input.ended && input.start == input.buffer.size(); }

void setInputDescriptor(LineInput& input, int fd) {
    // Another descriptor is set up afresh at its first read.
    if (fd != input.fd) input.source.reset();
    input.fd = fd;
    input.buffer.clear();
    input.start = 0;
    input.ended = false;
}

}  // namespace quendrel
