#pragma once
// A copy of the program whose window has closed, in a process of its own: it
// claimed the configuration first, no longer listens, and holds the lock while
// it ends (its last save) until the test lets it go, or, given a time, until
// that time has passed.

#include <chrono>
#include <string>
#include <sys/types.h>

class ClosingCopy {
public:
    // runtimeDir: its XDG_RUNTIME_DIR (empty: the test's own).
    explicit ClosingCopy(const std::string& configPath, const std::string& runtimeDir = "",
                         std::chrono::milliseconds endsAfter = std::chrono::milliseconds(0));
    ~ClosingCopy();  // kills and reaps it when not ended
    ClosingCopy(const ClosingCopy&) = delete;
    ClosingCopy& operator=(const ClosingCopy&) = delete;

    // Whether it holds the lock and has stopped listening.
    bool ready() const { return ready_; }
    // Lets it go and waits for its end: its exit code (0 when it ran as the first copy), -1 without one.
    int end();

private:
    pid_t pid_ = -1;
    int letGo_ = -1;  // a byte (or its closing) lets it end; a socket, so a copy already ended raises no SIGPIPE
    bool ready_ = false;
};
