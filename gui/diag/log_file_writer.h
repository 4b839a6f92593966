#pragma once
// One log file kept open for appending, moved aside to path + ".old" once it
// has grown past the rotation size. The descriptor number never changes once
// opened (a reopen lands on the same number with dup2), so a crash handler can
// read it once and write to it at any time.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_handle.h"

constexpr int64_t LOG_ROTATE_BYTES = 4 * 1024 * 1024;

class LogFileWriter {
public:
    explicit LogFileWriter(std::string path) : path_(std::move(path)) {}
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    // Opens the file when it is not open (or was moved away or deleted).
    bool ensureOpen();
    // Rotates when needed, then writes bytes with one write(2) (retried on
    // short writes). False when the file cannot be opened or written.
    bool append(std::string_view bytes);
    int fd() const { return file_.descriptor(); }
    const std::string& path() const { return path_; }

private:
    void rotateIfLarge();
    bool reopen();

    std::string path_;
    FileHandle file_;
};
