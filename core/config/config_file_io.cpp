/*
 * Reads whole files up to a size limit and replaces files safely: a temporary sibling is written,
 * flushed with fsync, renamed over the target, and then the folder is flushed as well.
 * replaceSafely holds this shared sequence; writeFileSafely and copyFileSafely differ only in the
 * fill callback that writes into the temporary descriptor. FileDescriptor and TemporaryFile own
 * their resources: on any early return the descriptor is closed, and the temporary file is
 * unlinked unless the rename has kept it.
 */
#include "core/config/config_file_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_names.h"
#include "platform/paths.h"

namespace {
// Owns one descriptor and closes it on destruction; it cannot be copied, so no descriptor is
// closed twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports the result (a delayed write error shows here).
    bool close() {
        // fd_ is cleared before ::close, so the destructor will not close the number again, even
        // when this close fails.
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    // For example, "a/b.xml" gives "a", "/b.xml" gives "/", and "b.xml" gives ".".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Status writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may accept fewer bytes than asked; the loop drops what was written and sends the
        // rest.
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A write interrupted by a signal is retried; any other error stops the loop with that
            // error.
            if (errno == EINTR) continue;
            return errorFromErrno(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

// One read(2) into buf, retried on EINTR: the byte count (0 at the end), or the error.
Result<std::size_t> readSome(int fd, char* buf, std::size_t cap) {
    for (;;) {
        ssize_t n = ::read(fd, buf, cap);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return errorFromErrno(errno);
    }
}

// A temporary file beside target, created 0600, removed again unless kept.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
        : path_(folderOf(target) + "/." + baseNameOf(target) + ".tmp-XXXXXX") {}
    ~TemporaryFile() {
        // created_ prevents unlinking the template name when mkstemp failed.
        if (!kept_ && created_) ::unlink(path_.c_str());
    }
    Result<int> create() {
        // mkstemp rewrites the XXXXXX in place, which is why path_ must be writable; afterwards it
        // holds the real name that renameOver and the destructor use.
        int fd = ::mkstemp(path_.data());  // mode 0600, O_EXCL
        if (fd < 0) return errorFromErrno(errno);
        created_ = true;
        return fd;
    }
    Status renameOver(const std::string& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) return errorFromErrno(errno);
        kept_ = true;
        return {};
    }

private:
    std::string path_;
    bool created_ = false;
    bool kept_ = false;
};

// Makes a rename durable: the folder's entry list is flushed as well.
void syncFolder(const std::string& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened or synced is ignored; the rename has already happened.
    if (dir.get() >= 0) ::fsync(dir.get());
}

// A symbolic link is followed, so the file it names is replaced and the link stays.
std::string replacementTarget(const std::string& path) {
    struct stat st {};
    // The path itself is used when lstat fails or the path is not a link.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    // realpath fails on a dangling link; the link path is then used, and the rename replaces the
    // link with a regular file.
    if (!resolved) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

template <typename Fill>
Status replaceSafely(const std::string& requested, Fill fill) {
    const std::string path = replacementTarget(requested);
    std::string folder = folderOf(path);
    // A missing folder is created before mkstemp, which needs it to exist.
    if (Status made = makeFolders(folder); !made) return made;
    TemporaryFile temp(path);
    Result<int> created = temp.create();
    if (!created) return created.error();
    FileDescriptor out(*created);
    if (Status filled = fill(out.get()); !filled) return filled;
    // The data must reach the disk before the rename, so the new name never points at unwritten
    // content.
    if (::fsync(out.get()) != 0) return errorFromErrno(errno);
    // close is checked because a deferred write error can first appear there.
    if (!out.close()) return errorFromErrno(errno);
    // rename swaps the names in one step, so readers see either the old file or the new one, never
    // a partial one.
    if (Status renamed = temp.renameOver(path); !renamed) return renamed;
    syncFolder(folder);
    return {};
}
}  // namespace

Result<std::string> readFileUpTo(const std::string& path, std::size_t limit) {
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return errorFromErrno(errno);
    std::string data;
    // The 64 KiB buffer lives on the stack; each chunk is appended to data only after the limit
    // check.
    char buf[65536];
    for (;;) {
        Result<std::size_t> n = readSome(in.get(), buf, sizeof buf);
        if (!n) return n.error();
        // An empty file gives an empty string, not an error.
        if (*n == 0) return data;
        // The limit is checked before appending: a file of exactly limit bytes is read, and one
        // byte more fails with StreamTooLong.
        if (data.size() + *n > limit) return CoreError::StreamTooLong;
        data.append(buf, *n);
    }
}

Status writeFileSafely(const std::string& path, std::string_view bytes) {
    return replaceSafely(path, [&](int fd) { return writeAll(fd, bytes); });
}

Status copyFileSafely(const std::string& from, const std::string& to) {
    // The source is opened before any temporary file is made, so a missing source leaves the
    // target untouched.
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return errorFromErrno(errno);
    return replaceSafely(to, [&](int fd) -> Status {
        char buf[65536];
        for (;;) {
            Result<std::size_t> n = readSome(in.get(), buf, sizeof buf);
            if (!n) return n.error();
            if (*n == 0) return {};
            if (Status w = writeAll(fd, std::string_view(buf, *n)); !w) return w;
        }
    });
}
