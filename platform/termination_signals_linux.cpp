/*
 * A handler writes each signal's number as one byte to a non-blocking pipe that is made once and
 * kept in atomics. The GUI loop watches the read end and drains it with takeTerminationSignal.
 * restoreTerminationSignals puts the default actions back but leaves the pipe open, so a later
 * watch call reuses it.
 */
#include "platform/termination_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
std::atomic<int> writeEnd{-1};
std::atomic<int> readEnd{-1};

void onTerminationSignal(int signal) {
    // errno is saved and restored because the write in the handler may change it under the
    // interrupted code.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int fd = writeEnd.load(std::memory_order_relaxed);
    // A full pipe already holds a request to close; the byte may be lost.
    if (fd >= 0) (void)!::write(fd, &byte, 1);
    errno = saved;
}
}  // namespace

int watchTerminationSignals() {
    // The pipe is made only on the first call; later calls only install the handlers again.
    if (readEnd.load() < 0) {
        int fds[2];
        // O_NONBLOCK lets the handler's write never block and lets the drain stop at EAGAIN once
        // the pipe is empty.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
        writeEnd.store(fds[1]);
        readEnd.store(fds[0]);
    }
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &sa, nullptr);
    return readEnd.load();
}

int takeTerminationSignal(int fd) {
    int last = 0;
    unsigned char buf[64];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            // Only the last byte of each read is kept: SIGINT followed by SIGTERM returns
            // SIGTERM's number.
            last = buf[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN on an empty pipe, another error or 0 at end of file ends the drain.
        return last;
    }
}

void restoreTerminationSignals() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &sa, nullptr);
}
