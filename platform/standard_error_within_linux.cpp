/*
 * Writes a line to standard error under a time limit. When fd 2 is a regular file or block device,
 * the bytes are written on a thread started by runWithin with the allowed time; anything else goes
 * to writeStandardErrorNoWait. A never-freed, mutex-guarded seam lets tests replace write(2) for
 * that thread.
 */
#include "platform/standard_error.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/mutex.h"
#include "platform/threads.h"

namespace {
struct FileWriteSeam {
    Mutex mu;
    StandardErrorFileWrite write GUARDED_BY(mu);  // null: write(2)
};

FileWriteSeam& fileWriteSeam() {
    static FileWriteSeam* seam = new FileWriteSeam;  // read by writers left behind, which may outlive main
    return *seam;
}

StandardErrorFileWrite currentFileWrite() {
    FileWriteSeam& seam = fileWriteSeam();
    MutexLock lock(seam.mu);
    // The test's function is returned as a copy taken under the lock, so a writer thread keeps its
    // own copy even if the seam is reset later.
    if (seam.write) return seam.write;
    return [](int fd, const char* text, std::size_t len) { return ::write(fd, text, len); };
}

bool writeWhole(const StandardErrorFileWrite& write, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + at, text.size() - at);
        // EINTR retries the same piece; a zero return or any other error gives up and reports
        // false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool isFileLike(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}
}  // namespace

void setStandardErrorFileWrite(StandardErrorFileWrite write) {
    FileWriteSeam& seam = fileWriteSeam();
    MutexLock lock(seam.mu);
    seam.write = std::move(write);
}

bool writeStandardErrorWithin(const char* text, std::size_t len, std::chrono::milliseconds allowed) {
    if (!isFileLike(STDERR_FILENO)) return writeStandardErrorNoWait(text, len);
    // Without a thread the line is not written: a file that does not answer would hold the caller.
    return runWithin(allowed, [bytes = std::string(text, len), write = currentFileWrite()] {
               nameCurrentThread("hv-stderr-line");
               return writeWhole(write, bytes);
           }) == BoundedRun::Succeeded;
}
