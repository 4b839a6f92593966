#include "platform/standard_error.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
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
    if (seam.write) return seam.write;
    return [](int fd, const char* text, std::size_t len) { return ::write(fd, text, len); };
}

// One line's write, shared by the caller and the thread that does it (which may outlive the wait).
struct LineWrite {
    Mutex mu;
    std::condition_variable cond;
    bool done GUARDED_BY(mu) = false;
    bool all GUARDED_BY(mu) = false;
};

bool writeWhole(const StandardErrorFileWrite& write, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + at, text.size() - at);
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
    auto line = std::make_shared<LineWrite>();
    ThreadHandle thread;
    const bool started = thread.start([line, bytes = std::string(text, len), write = currentFileWrite()] {
        nameCurrentThread("hv-stderr-line");
        const bool all = writeWhole(write, bytes);
        MutexLock lock(line->mu);
        line->done = true;
        line->all = all;
        line->cond.notify_all();
    });
    if (!started) return false;  // written here, a file that does not answer would hold the caller
    UniqueLock lock(line->mu);
    if (!line->cond.wait_for(lock.native(), allowed, [&]() REQUIRES(line->mu) { return line->done; }))
        return false;  // the handle detaches: the thread ends with the process
    const bool all = line->all;
    lock.unlock();
    thread.join();
    return all;
}
