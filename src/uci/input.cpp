#include "uci/input.h"

#include <cstddef>

#include "platform/input.h"

namespace quendrel {

namespace {

constexpr size_t ReadChunkBytes = 4096;
// Consumed text is dropped from the front of the buffer once it is this long.
constexpr size_t CompactAfterBytes = 1 << 16;

struct InputState {
    int fd = 0;
    std::string buffer;  // text read but not yet returned, from offset start
    size_t start = 0;
    bool ended = false;  // the descriptor reported end of input or an error
};

InputState input;

// Moves the next whole line out of the buffer.
bool takeLine(std::string& line) {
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
bool takeRest(std::string& line) {
    if (input.start == input.buffer.size()) return false;
    line.assign(input.buffer, input.start);
    input.buffer.clear();
    input.start = 0;
    return true;
}

// One read into the buffer; false (and the end marked) when nothing came.
bool fill() {
    char chunk[ReadChunkBytes];
    const size_t n = platform::readBytes(input.fd, chunk, sizeof chunk);
    if (n == 0) {
        input.ended = true;
        return false;
    }
    input.buffer.append(chunk, n);
    return true;
}

}  // namespace

bool readLine(std::string& line) {
    while (true) {
        if (takeLine(line)) return true;
        if (input.ended || !fill()) return takeRest(line);
    }
}

bool pollLine(std::string& line) {
    while (true) {
        if (takeLine(line)) return true;
        if (input.ended) return takeRest(line);
        if (!platform::bytesWaiting(input.fd)) return false;
        if (!fill()) return takeRest(line);
    }
}

bool inputEnded() { return input.ended && input.start == input.buffer.size(); }

void setInputDescriptor(int fd) {
    input.fd = fd;
    input.buffer.clear();
    input.start = 0;
    input.ended = false;
}

}  // namespace quendrel
