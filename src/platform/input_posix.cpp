/*
 * Reads a descriptor with plain system calls and no buffer of its own, so bytes not yet taken stay
 * in the system, where poll sees them.
 */
#include "platform/input.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace quendrel::platform {

struct InputSource {
    int fd;
};

void InputSourceDeleter::operator()(InputSource* source) const { delete source; }

InputSourceHandle openInput(int fd) { return InputSourceHandle(new InputSource{fd}); }

bool bytesWaiting(InputSource& source) {
    pollfd request{source.fd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&request, 1, 0);
    } while (ready < 0 && errno == EINTR);
    // An error counts as waiting: the read that follows reports it.
    return ready != 0;
}

size_t readBytes(InputSource& source, char* out, size_t capacity) {
    ssize_t n;
    // An interrupted read is tried again, or the 0 returned below would pass for the end of input.
    do {
        n = read(source.fd, out, capacity);
    } while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace quendrel::platform
