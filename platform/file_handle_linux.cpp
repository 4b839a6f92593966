/*
 * Wraps a POSIX descriptor: open, write, seek, sync and close go straight to system calls. Each of
 * the handle's calls that returns a Status or Result sends its failures through fail(), which
 * keeps errno in systemError_ before mapping it to a CoreError. The free path functions map errno
 * the same way but keep no number. A moved-from handle is left at -1, so the descriptor is closed
 * once, by its new owner.
 */
#include "platform/file_handle.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_names.h"

namespace {
int openFlags(FileOpen how) {
    switch (how) {
        case FileOpen::CreateNew: return O_WRONLY | O_CREAT | O_EXCL;
        case FileOpen::Append: return O_WRONLY | O_APPEND | O_CREAT;
        case FileOpen::WriteExisting: return O_WRONLY;
    }
    // Reached only for a value outside the enum; it opens for plain writing.
    return O_WRONLY;
}
}  // namespace

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_), systemError_(other.systemError_) {
    other.fd_ = -1;
}

// The self-move check stops a handle from closing its own descriptor.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        systemError_ = other.systemError_;
        other.fd_ = -1;
    }
    return *this;
}

int FileHandle::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

CoreError FileHandle::fail(int err) {
    systemError_ = err;
    return errorFromErrno(err);
}

Status FileHandle::open(const std::string& path, FileOpen how, unsigned mode) {
    // A failed ::open stores -1 in fd_, which nameTaken() relies on.
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), openFlags(how) | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd_ < 0) return fail(errno);
    return {};
}

bool FileHandle::nameTaken() const { return fd_ < 0 && systemError_ == EEXIST; }

Status FileHandle::writeAll(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        // Without this check, a write that takes no bytes would loop forever, so it is reported as
        // ENOSPC.
        if (n == 0) return fail(ENOSPC);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

Result<int64_t> FileHandle::size() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return fail(errno);
    return static_cast<int64_t>(st.st_size);
}

Result<int64_t> FileHandle::position() {
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return fail(errno);
    return static_cast<int64_t>(at);
}

Status FileHandle::seekTo(int64_t offset) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return fail(errno);
    return {};
}

Status FileHandle::syncData() {
    if (::fdatasync(fd_) == 0) return {};
    const int err = errno;
    if (err == EINVAL) return {};  // a file that cannot be synced (a pipe)
    return fail(err);
}

Status FileHandle::close() {
    const int fd = fd_;
    // fd_ is cleared before close so the handle counts as closed even when close fails; closing a
    // handle that was not open reports EBADF, which maps to Unexpected.
    fd_ = -1;
    if (::close(fd) != 0) return fail(errno);
    return {};
}

Status FileHandle::takeOver(FileHandle& fresh) {
    if (fd_ < 0) {
        fd_ = fresh.fd_;
        fresh.fd_ = -1;
        return {};
    }
    const int rc = ::dup2(fresh.fd_, fd_);
    // errno is saved before fresh is reset, because closing fresh can change it; dup2 closes fd_'s
    // old file and reuses its number.
    const int err = errno;
    fresh = FileHandle();
    if (rc < 0) return fail(err);
    return {};
}

bool FileHandle::isFileAt(const std::string& path) const {
    struct stat onDisk {};
    struct stat open {};
    if (::stat(path.c_str(), &onDisk) != 0) return false;
    if (::fstat(fd_, &open) != 0) return false;
    // The same device and inode mean the same file; stat follows links, so a link to this file
    // also matches.
    return onDisk.st_dev == open.st_dev && onDisk.st_ino == open.st_ino;
}

NameKind nameKind(const std::string& path) {
    struct stat st {};
    // Any lstat error other than ENOENT, such as EACCES, gives Unknown rather than Free.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? NameKind::Free : NameKind::Unknown;
    return S_ISFIFO(st.st_mode) ? NameKind::NamedPipe : NameKind::Other;
}

Result<int64_t> fileSizeAt(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errorFromErrno(errno);
    return static_cast<int64_t>(st.st_size);
}

Status renameFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return errorFromErrno(errno);
    return {};
}

Status removeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return errorFromErrno(errno);
    return {};
}

bool writeRawAll(int fd, const char* text, std::size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, text, len);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes ends the loop with false, as a failure does.
        if (n <= 0) return false;
        text += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeStandardError(const char* text, std::size_t len) { return writeRawAll(STDERR_FILENO, text, len); }
