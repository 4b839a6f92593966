#include "platform/single_instance.h"

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "foundation/control_bytes.h"
#include "platform/error_names.h"
#include "platform/instance_key.h"
#include "platform/paths.h"
#include "platform/threads.h"

namespace {

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Closes fd on a thread of its own, left to end by itself (on the caller when none can be had).
void closeWithoutWaiting(int fd) {
    ThreadHandle closer;
    if (!closer.start([fd] { ::close(fd); })) ::close(fd);
}

// The descriptor's file is the one at path now (not deleted, not replaced).
bool isFileAtPath(int fd, const std::string& path) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

enum class Lock { Taken, Busy, Failed };

// The most a closing copy tells a later start of what it waits for.
constexpr std::size_t kClosingNoteBytes = 512;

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
            (void)::ftruncate(opened, 0);            // what an earlier copy said as it closed is no longer so
            *fd = opened;
            return Lock::Taken;
        }
        ::close(opened);
    }
    *why = "the lock file " + path + " keeps being replaced";
    return Lock::Failed;
}

void addLine(std::string& text, const std::string& line) { text += (text.empty() ? "" : "; ") + line; }
}  // namespace

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::release() {
    MutexLock guard(mu_);
    releaseLocked();
    letGo_ = false;
    failure_.clear();
}

void SingleInstance::releaseLocked() {
    closeFd(listenFd_);
    for (HeldLock* lock : {&runtimeLock_, &ownLock_}) {
        closeFd(lock->fd);  // releases the lock; the file stays for the next start
        lock->path.clear();
    }
    lockTrouble_.clear();
}

void SingleInstance::letGo() {
    int ownFd = -1;
    {
        MutexLock guard(mu_);
        ownFd = std::exchange(ownLock_.fd, -1);
        ownLock_.path.clear();
        releaseLocked();
        letGo_ = true;
    }
    // Closing a file on a share that does not answer waits there (the close
    // flushes it), and the configuration's folder may be such a share: the
    // runtime lock and the socket are gone already, this one goes when it can.
    if (ownFd >= 0) closeWithoutWaiting(ownFd);
}

void SingleInstance::tellClosing(const std::string& waitsFor) {
    MutexLock guard(mu_);
    // Only the runtime folder's file: the configuration's folder may be the one that does not answer.
    const int fd = runtimeLock_.fd;
    if (fd < 0) return;
    const std::string text = waitsFor.substr(0, kClosingNoteBytes);
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, text.data(), text.size(), 0);
}

bool SingleInstance::holdsLockFile() const {
    MutexLock guard(mu_);
    return runtimeLock_.fd >= 0 || ownLock_.fd >= 0;
}

std::string SingleInstance::lockPath() const {
    MutexLock guard(mu_);
    return runtimeLock_.fd >= 0 ? runtimeLock_.path : ownLock_.path;
}

int SingleInstance::requestFd() const {
    MutexLock guard(mu_);
    return listenFd_;
}

SingleInstance::Claim SingleInstance::claim(const std::string& configPath) {
    release();
    MutexLock guard(mu_);
    const InstanceKey key = instanceKeyOf(configPath);
    if (!takeLockFiles(configPath, key.lockName)) {
        releaseLocked();
        failure_.clear();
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

bool SingleInstance::takeLockFiles(const std::string& configPath, const std::string& name) {
    // The runtime folder's file first, then the configuration folder's: every
    // start takes them in this order, so of two at the same instant one has both.
    std::string trouble;
    Result<std::string> runtime = runtimeFolder();
    if (!runtime) {
        trouble = "no runtime folder for the lock file (" + errorReason(runtime.error()) + ")";
    } else {
        const std::string path = *runtime + "/" + name;
        const Lock lock = lockFileAt(path, &runtimeLock_.fd, &trouble);
        if (lock == Lock::Busy) return false;
        if (lock == Lock::Taken) runtimeLock_.path = path;
    }
    // A start that cannot have the runtime folder (another user spoiled it,
    // another XDG_RUNTIME_DIR) meets this one in the configuration's own folder.
    Result<std::string> own = ownFolderOf(configPath);
    std::string why;
    if (!own) {
        why = "the configuration's folder cannot hold it either (" + errorReason(own.error()) + ")";
    } else {
        const std::string path = *own + "/" + name;
        const Lock lock = lockFileAt(path, &ownLock_.fd, &why);
        if (lock == Lock::Busy) return false;
        if (lock == Lock::Taken) ownLock_.path = path;
    }
    if (runtimeLock_.fd >= 0) return true;  // the usual case: nothing to tell
    failure_ = ownLock_.fd >= 0 ? trouble + "; the lock file is " + ownLock_.path + " instead" : trouble + "; " + why;
    return true;
}

void SingleInstance::runWithoutListening(const std::string& why) {
    MutexLock guard(mu_);
    closeFd(listenFd_);
    addLine(failure_, why);
}

SingleInstance::Requests SingleInstance::takeRequests(int most) {
    Requests taken;
    MutexLock guard(mu_);  // never waits: the socket does not block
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

void SingleInstance::stopListening() {
    MutexLock guard(mu_);
    closeFd(listenFd_);
}

std::string SingleInstance::keepLock() {
    MutexLock guard(mu_);
    HeldLock& lock = keptLock();
    if (letGo_ || lock.fd < 0 || isFileAtPath(lock.fd, lock.path)) return "";
    const std::string trouble = retakeLock(lock);
    if (trouble.empty()) {
        lockTrouble_.clear();
        return "the lock file " + lock.path + " was gone or replaced: made and taken again";
    }
    if (trouble == lockTrouble_) return "";  // told already
    lockTrouble_ = trouble;
    return trouble;
}

SingleInstance::HeldLock& SingleInstance::keptLock() { return runtimeLock_.fd >= 0 ? runtimeLock_ : ownLock_; }

std::string SingleInstance::retakeLock(HeldLock& held) {
    // Deleted or replaced (the folder tidied, the file moved): the name is
    // ours while we listen, so a later start cannot have run beside us; take
    // the file at the path again (the runtime folder made again when it went).
    if (&held == &runtimeLock_) {
        Result<std::string> folder = runtimeFolder();
        if (!folder)
            return "the lock file " + held.path + " is gone and cannot be made again (" +
                   errorReason(folder.error()) + ")";
    }
    int fd = -1;
    std::string why;
    const Lock lock = lockFileAt(held.path, &fd, &why);
    if (lock == Lock::Busy) return "the lock file " + held.path + " was replaced and is held by another process";
    if (lock == Lock::Failed) return "the lock file " + held.path + " is gone and cannot be made again (" + why + ")";
    closeFd(held.fd);
    held.fd = fd;
    return "";
}

std::string closingNoteOf(const std::string& configPath) {
    Result<std::string> runtime = runtimeFolder();
    if (!runtime) return "";
    const std::string path = *runtime + "/" + instanceKeyOf(configPath).lockName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return "";
    char text[kClosingNoteBytes];
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    ::close(fd);
    return withoutControlBytes(std::string_view(text, n > 0 ? static_cast<std::size_t>(n) : 0), ' ');
}
