/*
 * Forks a child that claims the configuration as the first copy through SingleInstance, stops
 * listening, and keeps the claim until it is let go or a set time passes. Parent and child share
 * two channels: a pipe on which the child writes one byte once it holds the claim, and a socket
 * pair over which end() sends the byte that lets the child exit.
 */
#include "tests/support/closing_copy.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/single_instance.h"
#include "tests/support/child_process.h"

namespace {
// In the child: the copy as its window has closed.
[[noreturn]] void closeCopy(const std::string& configPath, const std::string& runtimeDir,
                            std::chrono::milliseconds endsAfter, int ready, int letGo) {
    if (!runtimeDir.empty()) setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    SingleInstance instance;
    // Any other claim result exits with 1 before anything is written to ready, so the parent's
    // read sees end of file and ready_ stays false.
    if (instance.claim(configPath) != SingleInstance::Claim::First) _exit(1);
    instance.stopListening();
    (void)!write(ready, "x", 1);
    if (endsAfter.count() > 0) {
        // For example, endsAfter 250 ms sleeps 250000 µs and then exits 0 without reading letGo.
        usleep(static_cast<useconds_t>(endsAfter.count() * 1000));  // the core's last save and teardown
    } else {
        char byte = 0;
        (void)!read(letGo, &byte, 1);  // its last save still waits
    }
    _exit(0);
}
}  // namespace

ClosingCopy::ClosingCopy(const std::string& configPath, const std::string& runtimeDir,
                         std::chrono::milliseconds endsAfter) {
    int ready[2], letGo[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, letGo) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(letGo[1]);
        closeCopy(configPath, runtimeDir, endsAfter, ready[1], letGo[0]);
    }
    close(ready[1]);
    close(letGo[0]);
    letGo_ = letGo[1];
    char byte = 0;
    ready_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;  // none when it ended first
    close(ready[0]);
}

ClosingCopy::~ClosingCopy() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (letGo_ >= 0) close(letGo_);
}

int ClosingCopy::end() {
    if (pid_ <= 0) return -1;
    (void)!send(letGo_, "x", 1, MSG_NOSIGNAL);  // it may have ended by itself
    const int code = exitCodeOf(pid_);
    pid_ = -1;
    return code;
}
