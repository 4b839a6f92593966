#pragma once
// One program per configuration file. The first start holds a lock on a file
// of its own in the user's runtime folder (named after the configuration
// file's resolved path) for as long as it runs, or, when the runtime folder
// cannot be had, on one in the configuration file's own folder (when that is
// the user's alone); and it listens on a local socket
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

    // Takes the lock file and the socket name without waiting. Calling it again starts over.
    Claim claim(const std::string& configPath);
    // Lets go of the lock file and the socket.
    void release();
    // After NameTaken, when the name's holder is no copy of this program: runs on without listening.
    void runWithoutListening(const std::string& why);
    // The lock file is held (false when none could be made; failure() says why,
    // or where the file is when it is not in the runtime folder).
    bool holdsLockFile() const { return lockFd_ >= 0; }
    const std::string& lockPath() const { return lockPath_; }

    // Readable when a later start asks for the window (-1 when not listening).
    int requestFd() const { return listenFd_; }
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
    // again at each call while it cannot). Returns a line for the log when it
    // took the file again, or the first time it could not; else empty.
    std::string keepLock();
    // Why no lock file is held, or why it is not in the runtime folder, or why no one can ask for the window.
    const std::string& failure() const { return failure_; }

private:
    // Takes the lock file, in the runtime folder or else in the
    // configuration's folder; false when another process holds it.
    bool takeLockFile(const std::string& configPath, const std::string& name);
    std::string retakeLock();  // empty when done, else why not

    int lockFd_ = -1;
    int listenFd_ = -1;
    std::string lockPath_;
    bool lockInOwnFolder_ = false;  // the lock file is in the configuration's folder, not the runtime folder
    std::string failure_;
    std::string lockTrouble_;  // the last reason keepLock() told for not holding the file at the path
};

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
