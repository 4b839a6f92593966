#include "platform/single_instance.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/error_names.h"
#include "platform/instance_key.h"
#include "platform/paths.h"

namespace {

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The descriptor's file is the one at path now (not deleted, not replaced).
bool isFileAtPath(int fd, const std::string& path) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

enum class Lock { Taken, Busy, Failed };

// Opens and locks the file at path without waiting; *fd holds it when Taken.
// A file replaced between the open and the lock is opened again.
Lock lockFileAt(const std::string& path, int* fd, std::string* why) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int opened = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (opened < 0) {
            *why = "cannot open " + path + ": " + osErrorText(errno);
            return Lock::Failed;
        }
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(opened);
            if (err == EWOULDBLOCK) return Lock::Busy;
            *why = "cannot lock " + path + ": " + osErrorText(err);
            return Lock::Failed;
        }
        if (isFileAtPath(opened, path)) {
            (void)::fchmod(opened, S_ISVTX | 0600);  // sticky: the runtime folder's clean-up leaves it
            *fd = opened;
            return Lock::Taken;
        }
        ::close(opened);
    }
    *why = "the lock file " + path + " keeps being replaced";
    return Lock::Failed;
}

// Another process holds the lock file at path (false when there is none).
bool lockHeldAt(const std::string& path) {
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // lets go at once of a lock it took
    return held;
}

// Where a start without the runtime folder keeps the lock file ("" when that folder is no one's alone).
std::string ownLockPath(const std::string& configPath, const std::string& name) {
    Result<std::string> own = ownFolderOf(configPath);
    return own ? *own + "/" + name : std::string();
}

void addLine(std::string& text, const std::string& line) { text += (text.empty() ? "" : "; ") + line; }
}  // namespace

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::release() {
    closeFd(listenFd_);
    closeFd(lockFd_);  // releases the lock; the file stays for the next start
    lockPath_.clear();
    lockInOwnFolder_ = false;
    failure_.clear();
    lockTrouble_.clear();
}

SingleInstance::Claim SingleInstance::claim(const std::string& configPath) {
    release();
    const InstanceKey key = instanceKeyOf(configPath);
    if (!takeLockFile(configPath, key.lockName)) {
        release();
        return Claim::Busy;
    }
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const bool listening =
        listenFd_ >= 0 &&
        ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&key.address), key.addressLength) == 0 &&
        ::listen(listenFd_, 16) == 0;
    if (listening) return Claim::First;
    const int err = errno;
    closeFd(listenFd_);
    if (err == EADDRINUSE) return Claim::NameTaken;
    addLine(failure_, "cannot listen for later starts: " + osErrorText(err));
    return Claim::First;
}

bool SingleInstance::takeLockFile(const std::string& configPath, const std::string& name) {
    std::string trouble;
    Result<std::string> runtime = runtimeFolder();
    if (!runtime) {
        trouble = "no runtime folder for the lock file (" + errorReason(runtime.error()) + ")";
    } else {
        lockPath_ = *runtime + "/" + name;
        const Lock lock = lockFileAt(lockPath_, &lockFd_, &trouble);
        if (lock == Lock::Busy) return false;
        // A copy that could not have the runtime folder holds its lock in the
        // configuration's own folder: this start does not run beside it.
        if (lock == Lock::Taken) return !lockHeldAt(ownLockPath(configPath, name));
    }
    // The runtime folder cannot be had (another user spoiled it, it is full):
    // the configuration's own folder keeps the file to one copy instead.
    Result<std::string> own = ownFolderOf(configPath);
    if (!own) {
        failure_ = trouble + "; the configuration's folder cannot hold it either (" + errorReason(own.error()) + ")";
        return true;
    }
    const std::string path = *own + "/" + name;
    std::string why;
    const Lock lock = lockFileAt(path, &lockFd_, &why);
    if (lock == Lock::Busy) return false;
    if (lock == Lock::Failed) {
        failure_ = trouble + "; " + why;
        return true;
    }
    lockPath_ = path;
    lockInOwnFolder_ = true;
    failure_ = trouble + "; the lock file is " + path + " instead";
    return true;
}

void SingleInstance::runWithoutListening(const std::string& why) {
    closeFd(listenFd_);
    addLine(failure_, why);
}

SingleInstance::Requests SingleInstance::takeRequests(int most) {
    Requests taken;
    for (int i = 0; i < most && listenFd_ >= 0; ++i) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) taken.acceptError = errno;
            return taken;  // EAGAIN: none left
        }
        uint32_t uid = 0;
        if (!peerIsThisUser(fd, &uid)) {
            ++taken.refused;  // closed unanswered: another user learns nothing and raises nothing
            taken.refusedUid = uid;
        } else {
            // A connection is the request. The answer is one byte into an empty
            // socket buffer, so it never blocks.
            const char answer = kRaiseAnswer;
            (void)::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ++taken.answered;
        }
        ::close(fd);
    }
    return taken;
}

void SingleInstance::stopListening() { closeFd(listenFd_); }

std::string SingleInstance::keepLock() {
    if (lockFd_ < 0 || isFileAtPath(lockFd_, lockPath_)) return "";
    const std::string trouble = retakeLock();
    if (trouble.empty()) {
        lockTrouble_.clear();
        return "the lock file " + lockPath_ + " was gone or replaced: made and taken again";
    }
    if (trouble == lockTrouble_) return "";  // told already
    lockTrouble_ = trouble;
    return trouble;
}

std::string SingleInstance::retakeLock() {
    // Deleted or replaced (the folder tidied, the file moved): the name is
    // ours while we listen, so a later start cannot have run beside us; take
    // the file at the path again (the runtime folder made again when it went).
    if (!lockInOwnFolder_) {
        Result<std::string> folder = runtimeFolder();
        if (!folder)
            return "the lock file " + lockPath_ + " is gone and cannot be made again (" +
                   errorReason(folder.error()) + ")";
    }
    int fd = -1;
    std::string why;
    const Lock lock = lockFileAt(lockPath_, &fd, &why);
    if (lock == Lock::Busy) return "the lock file " + lockPath_ + " was replaced and is held by another process";
    if (lock == Lock::Failed) return "the lock file " + lockPath_ + " is gone and cannot be made again (" + why + ")";
    closeFd(lockFd_);
    lockFd_ = fd;
    return "";
}
