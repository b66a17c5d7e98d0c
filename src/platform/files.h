#pragma once
// Files the engine reads itself (the endgame tables), mapped read-only into
// memory. The system shares the pages between all search threads (and all
// processes reading the same file) and reads them on first touch, so opening
// a large table costs nothing until positions in it are probed.
//
// One implementation per platform, each in its own file; the build compiles
// the target's own: files_posix.cpp (mmap), files_windows.cpp
// (CreateFileMapping) and files_web.cpp (none: the browser build has no
// tables).

#include <cstdint>
#include <string>

namespace quendrel::platform {

struct MappedFile {
    const uint8_t* data = nullptr;  // null when nothing is mapped
    uint64_t size = 0;
    void* handle = nullptr;  // the system's mapping object where it has one
};

// True where the build can read table files at all.
bool filesSupported();

// Maps the whole file. On failure returns false, leaves `file` empty and
// says why in `error`; an empty file is a failure too.
bool mapFile(const std::string& path, MappedFile& file, std::string& error);

// Gives the mapping back; an empty one is ignored.
void unmapFile(MappedFile& file);

// Whether a regular file exists at path, and its size.
bool fileSize(const std::string& path, uint64_t& size);

// What separates the folders of a list of paths: ';' on Windows, whose
// paths have colons after drive letters, ':' elsewhere.
char pathListSeparator();

}  // namespace quendrel::platform
