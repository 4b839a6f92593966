#pragma once
// One program per configuration file. The first start holds a lock on a file
// of its own in the user's runtime folder (named after the configuration
// file's resolved path) and one on a file of the same name in the
// configuration file's own folder (when that is the user's alone), for as long
// as it runs: a start that cannot have the runtime folder (another user spoiled
// it, XDG_RUNTIME_DIR differs) still meets the second. It listens on a local socket
// named after the same path; a later start on the same file finds the lock or
// the socket name taken and asks the first, over that socket, to bring its
// window forward. A start on another configuration file runs beside it.
//
// The socket name is a lock too: while the first listens, no later start can
// bind it, so a lock file deleted under a running copy lets no second copy
// run beside it (and the first makes and takes its file again). Each side of
// the socket checks the other's user id: the abstract namespace is shared by
// every user of the machine.

#include <string>
#include <sys/types.h>

#include "platform/mutex.h"

class SingleInstance {
public:
    enum class Claim {
        First,      // this start runs on the file; requestFd() is watched for later starts (when >= 0)
        Busy,       // another process holds the lock file
        NameTaken,  // the socket name is bound by another process; the lock file, if any, stays held
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock files and the socket name without waiting. Calling it again starts over.
    Claim claim(const std::string& configPath);
    // Lets go of the lock files and the socket.
    void release();
    // From any thread, for good: a copy whose window has closed and whose last
    // save is written or given up lets go of the lock files and the socket, so
    // a later start runs while this process still ends. keepLock() then does nothing.
    void letGo();
    // While it still holds the lock as it closes: what it waits for, kept in
    // the runtime lock file for a later start to tell (closingNoteOf).
    void tellClosing(const std::string& waitsFor);
    // After NameTaken, when the name's holder is no copy of this program: runs on without listening.
    void runWithoutListening(const std::string& why);
    // A lock file is held (false when none could be made; failure() says why,
    // or where the file is when it is not in the runtime folder).
    bool holdsLockFile() const;
    // The runtime folder's lock file when held, else the configuration folder's.
    std::string lockPath() const;

    // Readable when a later start asks for the window (-1 when not listening).
    int requestFd() const;
    struct Requests {
        int answered = 0;         // starts of this user, each answered once
        int refused = 0;          // connections of other users, closed unanswered
        unsigned refusedUid = 0;  // the user id of the last of them
        int acceptError = 0;      // errno of an accept that failed for want of descriptors or memory
    };
    // Answers up to `most` waiting requests without blocking. After an
    // acceptError the connection still waits: stop watching for a while.
    Requests takeRequests(int most = 64);
    // Closes the socket: a later start finds no one listening and waits for the lock.
    void stopListening();
    // Checks that the file at the lock's path is still the one held (same
    // device and inode); makes and takes it again when it is not (trying
    // again at each call while it cannot). Only the runtime folder's file is
    // checked when it is held: the configuration's folder may be a network
    // share, and the caller is the GUI thread. Returns a line for the log when
    // it took the file again, or the first time it could not; else empty.
    std::string keepLock();
    // Why no lock file is held, or why it is not in the runtime folder, or why
    // no one can ask for the window. Set by claim() and runWithoutListening().
    const std::string& failure() const { return failure_; }

    struct HeldLock {
        int fd = -1;
        std::string path;
    };

private:
    void releaseLocked() REQUIRES(mu_);
    // Takes the lock files, in the runtime folder and in the configuration's
    // folder; false when another process holds either.
    bool takeLockFiles(const std::string& configPath, const std::string& name) REQUIRES(mu_);
    // The lock file keepLock() looks after: the runtime one when held.
    HeldLock& keptLock() REQUIRES(mu_);
    std::string retakeLock(HeldLock& lock) REQUIRES(mu_);  // empty when done, else why not

    // Taken by every call: letGo() and tellClosing() may come from another
    // thread than the GUI thread's watch of the socket and the lock.
    mutable Mutex mu_;
    HeldLock runtimeLock_ GUARDED_BY(mu_);  // in the runtime folder
    HeldLock ownLock_ GUARDED_BY(mu_);      // in the configuration file's own folder
    int listenFd_ GUARDED_BY(mu_) = -1;
    bool letGo_ GUARDED_BY(mu_) = false;
    std::string failure_;      // written by claim() and runWithoutListening(), before other threads look
    std::string lockTrouble_ GUARDED_BY(mu_);  // the last reason keepLock() told for not holding the file at the path
};

// What the copy closing on configPath waits for, as it wrote it in its
// runtime lock file ("" when it wrote nothing or the file cannot be read).
std::string closingNoteOf(const std::string& configPath);

// From a later start: one request to the program listening for configPath
// to bring its window forward, kept open until answered.
class RaiseRequest {
public:
    enum class Answer {
        Waiting,    // no answer yet (no one listening, or not answered in time)
        Answered,   // the window was asked to come forward
        OtherUser,  // the socket belongs to another user: nothing was asked
    };

    explicit RaiseRequest(const std::string& configPath);
    ~RaiseRequest();
    RaiseRequest(const RaiseRequest&) = delete;
    RaiseRequest& operator=(const RaiseRequest&) = delete;

    // Connects when not connected (a refused connection is tried again at the
    // next call) and waits up to waitMs for the answer.
    Answer wait(int waitMs);
    // A listener of this user took the request (it may not have answered).
    bool reachedListener() const { return reached_; }
    // The last connection was refused: no one listens on the name (a copy
    // whose window has closed, or none at all).
    bool noListener() const { return noListener_; }
    // Why there is no answer yet, or whose the socket is.
    const std::string& why() const { return why_; }

private:
    void connectOnce();
    void drop(const std::string& why);

    std::string configPath_;
    int fd_ = -1;
    bool reached_ = false;
    bool otherUser_ = false;
    bool noListener_ = false;
    std::string why_;
};
