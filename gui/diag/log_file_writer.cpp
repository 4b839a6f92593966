#include "gui/diag/log_file_writer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int openForAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}
}  // namespace

LogFileWriter::~LogFileWriter() {
    int fd = fd_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

bool LogFileWriter::pathIsOurFile() const {
    struct stat onDisk{};
    struct stat open{};
    if (::stat(path_.c_str(), &onDisk) != 0) return false;
    if (::fstat(fd(), &open) != 0) return false;
    return onDisk.st_dev == open.st_dev && onDisk.st_ino == open.st_ino;
}

bool LogFileWriter::reopen() {
    int fresh = openForAppend(path_);
    if (fresh < 0) return false;
    int current = fd();
    if (current < 0) {
        fd_.store(fresh, std::memory_order_release);
        return true;
    }
    // Keep the descriptor number: the crash handler may hold it.
    int rc = ::dup2(fresh, current);
    ::close(fresh);
    return rc >= 0;
}

bool LogFileWriter::ensureOpen() {
    if (fd() >= 0 && pathIsOurFile()) return true;
    return reopen();
}

void LogFileWriter::rotateIfLarge() {
    struct stat st{};
    if (::stat(path_.c_str(), &st) != 0 || st.st_size <= LOG_ROTATE_BYTES) return;
    std::string old = path_ + ".old";
    if (std::rename(path_.c_str(), old.c_str()) != 0) return;  // tried again next line
    reopen();
}

bool LogFileWriter::append(std::string_view bytes) {
    rotateIfLarge();
    if (!ensureOpen()) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd(), p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
