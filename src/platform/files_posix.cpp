/*
 * Maps a file by opening it, checking the open descriptor with fstat and passing the size found to
 * mmap. The descriptor is closed on each path out, so the mapping is all that unmapFile has to
 * give back. mapFile clears file first without unmapping it, so a mapping still held there must go
 * through unmapFile before.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendrel::platform {

bool filesSupported() { return true; }

bool fileSize(const std::string& path, uint64_t& size) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool mapFile(const std::string& path, MappedFile& file, std::string& error) {
    file = MappedFile{};
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        error = st.st_size == 0 ? "empty file" : "not a regular file";
        close(fd);
        return false;
    }
    void* base = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    // Saved before close, which may overwrite errno, so that the message tells why mmap failed.
    const int mapErrno = errno;
    close(fd);  // the mapping keeps the file open
    if (base == MAP_FAILED) {
        error = std::strerror(mapErrno);
        return false;
    }
#if defined(MADV_RANDOM)
    // Probes jump around the file: read-ahead would fetch pages nobody asks for.
    madvise(base, static_cast<size_t>(st.st_size), MADV_RANDOM);
#endif
    file.data = static_cast<const uint8_t*>(base);
    file.size = static_cast<uint64_t>(st.st_size);
    return true;
}

void unmapFile(MappedFile& file) {
    // munmap needs the length that was mapped, so size must stay as mapFile set it.
    if (file.data != nullptr) munmap(const_cast<uint8_t*>(file.data), static_cast<size_t>(file.size));
    file = MappedFile{};
}

char pathListSeparator() { return ':'; }

}  // namespace quendrel::platform
