/*
 * Maps a file in three steps: a file handle, a mapping object made from it and a view of the whole
 * file. The file handle is closed before mapFile returns; the view and the mapping object last
 * until unmapFile, which needs data and handle as mapFile set them.
 */
#include "platform/files.h"

#include <windows.h>

namespace quendrel::platform {

namespace {

std::string lastErrorText() { return "system error " + std::to_string(GetLastError()); }

}  // namespace

bool filesSupported() { return true; }

bool fileSize(const std::string& path, uint64_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes)) return false;
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined: a 5 GiB file has
    // high 1 and low 1073741824, giving 4294967296 + 1073741824 = 5368709120.
    size = (uint64_t{attributes.nFileSizeHigh} << 32) | attributes.nFileSizeLow;
    return true;
}

bool mapFile(const std::string& path, MappedFile& file, std::string& error) {
    file = MappedFile{};
    HANDLE fd = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (fd == INVALID_HANDLE_VALUE) {
        error = lastErrorText();
        return false;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(fd, &high);
    const uint64_t size = (uint64_t{high} << 32) | low;
    if (size == 0) {
        error = "empty file";
        CloseHandle(fd);
        return false;
    }
    HANDLE mapping = CreateFileMappingA(fd, nullptr, PAGE_READONLY, high, low, nullptr);
    CloseHandle(fd);  // the mapping object keeps the file open
    if (mapping == nullptr) {
        error = lastErrorText();
        return false;
    }
    // Offset 0 and length 0 map the file from its start to its end.
    void* base = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (base == nullptr) {
        // Read before CloseHandle, which may replace the last error.
        error = lastErrorText();
        CloseHandle(mapping);
        return false;
    }
    file.data = static_cast<const uint8_t*>(base);
    file.size = size;
    file.handle = mapping;
    return true;
}

void unmapFile(MappedFile& file) {
    if (file.data != nullptr) {
        UnmapViewOfFile(file.data);
        CloseHandle(static_cast<HANDLE>(file.handle));
    }
    file = MappedFile{};
}

char pathListSeparator() { return ';'; }

}  // namespace quendrel::platform
