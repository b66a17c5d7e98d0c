#pragma once
// Catches what the engine writes to standard output, so that the replies to
// each command can be checked. Standard output is pointed at a temporary
// file for the capture's lifetime; take() hands over everything written
// since the previous take() and empties the file. Where descriptors cannot
// be redirected this way (Windows), nothing is captured and take() answers
// nullopt, so the reply checks are skipped.

#include <cstdio>
#include <optional>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quendrel::fuzz {

class ReplyCapture {
public:
    ReplyCapture() {
#ifndef _WIN32
        std::fflush(stdout);
        file_ = std::tmpfile();
        if (file_ == nullptr) return;
        saved_ = dup(fileno(stdout));
        if (saved_ < 0 || dup2(fileno(file_), fileno(stdout)) < 0) {
            std::fclose(file_);
            file_ = nullptr;
        }
#endif
    }
    ~ReplyCapture() {
#ifndef _WIN32
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, fileno(stdout));
            close(saved_);
        }
        if (file_) std::fclose(file_);
#endif
    }
    ReplyCapture(const ReplyCapture&) = delete;
    ReplyCapture& operator=(const ReplyCapture&) = delete;

    // False where nothing can be captured.
    bool active() const { return file_ != nullptr; }

    std::optional<std::string> take() {
#ifndef _WIN32
        if (file_ == nullptr) return std::nullopt;
        std::fflush(stdout);
        const int fd = fileno(stdout);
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
        if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) < 0) return std::nullopt;
        return text;
#else
        return std::nullopt;
#endif
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

}  // namespace quendrel::fuzz
