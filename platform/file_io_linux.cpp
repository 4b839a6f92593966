#include "platform/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/path_parts.h"
#include "platform/error_names.h"
#include "platform/file_handle.h"
#include "platform/paths.h"
#include "platform/temporary_file.h"

namespace {

// One read(2) into buf, retried on EINTR: the byte count (0 at the end), or the error.
Result<std::size_t> readSome(int fd, char* buf, std::size_t cap) {
    for (;;) {
        ssize_t n = ::read(fd, buf, cap);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return errorFromErrno(errno);
    }
}

// Opens path for reading. O_NONBLOCK keeps open(2) from waiting for a writer
// when path is a FIFO; anything but a regular file is refused before a byte is read.
Result<int> openRegularFile(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errorFromErrno(errno);
    FileHandle guard(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errorFromErrno(errno);
    if (S_ISDIR(st.st_mode)) return CoreError::IsDir;
    if (!S_ISREG(st.st_mode)) return CoreError::NotRegularFile;
    int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return errorFromErrno(errno);
    return guard.release();
}

// Reads the open file to its end through sink, failing with StreamTooLong past limit.
template <typename Sink>
Status readAllUpTo(int fd, std::size_t limit, Sink sink) {
    char buf[65536];
    std::size_t total = 0;
    for (;;) {
        Result<std::size_t> n = readSome(fd, buf, sizeof buf);
        if (!n) return n.error();
        if (*n == 0) return {};
        if (total + *n > limit) return CoreError::StreamTooLong;
        total += *n;
        if (Status s = sink(std::string_view(buf, *n)); !s) return s;
    }
}

// Makes a rename durable: the folder's entry list is flushed as well.
void syncFolder(const std::string& folder) {
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen()) ::fsync(dir.descriptor());
}

// A symbolic link is followed, so the file it names is replaced and the link stays.
std::string replacementTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// Whether the file's owner has made it read-only. Root may write any file, so
// the mode bits decide as well as the access check.
bool isReadOnly(const std::string& path, const struct stat& st) {
    if ((st.st_mode & 0222) == 0) return true;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
}

// Overwrites the regular file at path with the bytes and flushes it. Used
// when its folder does not let a new file be made beside it.
Status writeInPlace(const std::string& path, std::string_view bytes, const WriteGoAhead& goAhead) {
    if (goAhead && !goAhead()) return CoreError::Cancelled;
    Result<int> opened = openRegularFile(path, O_WRONLY);
    if (!opened) return opened.error();
    FileHandle out(*opened);
    if (Status w = out.writeAll(bytes.data(), bytes.size()); !w) return w;
    if (::ftruncate(out.descriptor(), static_cast<off_t>(bytes.size())) != 0) return errorFromErrno(errno);
    if (::fsync(out.descriptor()) != 0) return errorFromErrno(errno);
    return out.close();
}

template <typename Fill>
Status replaceInFolder(const std::string& path, Fill fill, const WriteGoAhead& goAhead = {}) {
    std::string folder = folderOfPath(path);
    if (Status made = makeFolders(folder); !made) return made;
    TemporaryFile temp(path);
    if (Status created = temp.create(0600); !created) return created;
    FileHandle& out = temp.file();
    if (Status filled = fill(out); !filled) return filled;
    if (::fsync(out.descriptor()) != 0) return errorFromErrno(errno);
    if (Status closed = out.close(); !closed) return closed;
    if (goAhead && !goAhead()) return CoreError::Cancelled;  // the temporary file goes with temp
    if (Status renamed = temp.renameOver(path); !renamed) return renamed;
    syncFolder(folder);
    return {};
}

// Removes the temporary files of target that TemporaryFile left in its folder.
int removeTemporariesOf(const std::string& target) {
    const std::string folder = folderOfPath(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name(entry->d_name);
        if (!isTemporaryNameOf(name, target)) continue;
        const std::string full = folder + "/" + name;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(full.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}
}  // namespace

Result<std::string> readFileUpTo(const std::string& path, std::size_t limit) {
    Result<int> opened = openRegularFile(path, O_RDONLY);
    if (!opened) return opened.error();
    FileHandle in(*opened);
    std::string data;
    Status read = readAllUpTo(in.descriptor(), limit, [&](std::string_view part) -> Status {
        data.append(part);
        return {};
    });
    if (!read) return read.error();
    return data;
}

// Whether the target may be replaced: absent, or a writable regular file.
static Status checkReplaceable(const std::string& path, bool& exists) {
    struct stat st {};
    exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return CoreError::IsDir;
    if (exists && !S_ISREG(st.st_mode)) return CoreError::NotRegularFile;
    if (exists && isReadOnly(path, st)) return CoreError::AccessDenied;
    return {};
}

Status writeFileSafely(const std::string& requested, std::string_view bytes, const WriteGoAhead& goAhead) {
    const std::string path = replacementTarget(requested);
    bool exists = false;
    if (Status ok = checkReplaceable(path, exists); !ok) return ok;
    // Asked once: a rename refused after the go-ahead falls back to the in-place write on the same answer.
    std::optional<bool> answer;
    const WriteGoAhead once = [&] {
        if (!answer) answer = !goAhead || goAhead();
        return *answer;
    };
    Status replaced = replaceInFolder(
        path, [&](FileHandle& out) { return out.writeAll(bytes.data(), bytes.size()); }, once);
    if (replaced || !exists || replaced.error() != CoreError::AccessDenied) return replaced;
    return writeInPlace(path, bytes, once);
}

Status writeFileReplacing(const std::string& requested, std::string_view bytes) {
    const std::string path = replacementTarget(requested);
    bool exists = false;
    if (Status ok = checkReplaceable(path, exists); !ok) return ok;
    return replaceInFolder(path, [&](FileHandle& out) { return out.writeAll(bytes.data(), bytes.size()); });
}

Status copyFileSafely(const std::string& from, const std::string& to, std::size_t limit) {
    Result<int> opened = openRegularFile(from, O_RDONLY);
    if (!opened) return opened.error();
    FileHandle in(*opened);
    struct stat st {};
    if (::fstat(in.descriptor(), &st) != 0) return errorFromErrno(errno);
    if (static_cast<uint64_t>(st.st_size) > limit) return CoreError::StreamTooLong;
    return replaceInFolder(replacementTarget(to), [&](FileHandle& out) {
        return readAllUpTo(in.descriptor(), limit,
                           [&](std::string_view part) { return out.writeAll(part.data(), part.size()); });
    });
}

Result<bool> isReadOnlyFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errorFromErrno(errno);
    return S_ISREG(st.st_mode) && isReadOnly(path, st);
}

int removeStaleTemporaryFiles(const std::string& path) {
    // Where the saves of path and of its copy make their temporary files.
    return removeTemporariesOf(replacementTarget(path)) + removeTemporariesOf(replacementTarget(path + ".bad"));
}

std::optional<unsigned> looseFolderMode(const std::string& path) {
    struct stat st {};
    if (::stat(folderOfPath(replacementTarget(path)).c_str(), &st) != 0 || (st.st_mode & 077) == 0) return std::nullopt;
    return static_cast<unsigned>(st.st_mode & 07777);
}
