#pragma once
// One program per configuration file. The first start holds a lock on a file
// beside the configuration for as long as it runs and listens on a local
// socket; a later start on the same file finds the lock taken and asks the
// first, over that socket, to bring its window forward. A start on another
// configuration file takes another lock and runs beside it.

#include <string>

class SingleInstance {
public:
    enum class Claim {
        First,           // the lock is ours; requestFd() is watched for later starts
        AlreadyRunning,  // another process holds the lock
        Failed,          // the lock file cannot be opened or locked (failure() says why)
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock on "<configPath>.lock" without waiting and, when it is
    // ours, starts listening for later starts.
    Claim claim(const std::string& configPath);

    // Readable when a later start asks for the window (-1 when not listening).
    int requestFd() const { return listenFd_; }
    // Answers every waiting request without blocking; returns how many there were.
    int takeRequests();
    // Why the lock could not be taken, or why no one can ask for the window.
    const std::string& failure() const { return failure_; }

private:
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::string failure_;
};

// From a later start: asks the program holding the lock on configPath to
// bring its window forward. True once it has answered; false (with why) when
// no program answers within timeoutMs.
bool askRunningInstanceToRaise(const std::string& configPath, int timeoutMs, std::string* why);
