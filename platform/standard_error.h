#pragma once
// Standard error written without waiting for its reader, for the writes that
// no thread may be held by (a crash line, the log's own thread-less fallback):
// a pipe whose reader stopped (a pager nobody scrolls, a stalled collector) or
// a terminal on hold makes the write give up at once instead.
//
// A pipe or terminal is written through a second opening of it with
// O_NONBLOCK (fd 2's own flags are shared with whoever handed it to us and
// stay as they are); a socket is sent to without waiting; anything else is
// written when poll() finds it ready. Pieces are at most PIPE_BUF bytes, so a
// pipe takes each whole or not at all. A regular file on a file system that
// stops answering still holds a write in the kernel whatever the flags: only
// a thread of its own (gui/diag/standard_error_log.h, or
// writeStandardErrorWithin below) keeps that from the callers.
#include <chrono>
#include <cstddef>
#include <functional>
#include <sys/types.h>

// Opens the second descriptor now (start-up, before a crash could need it).
// Later calls do nothing; a write before it prepares by itself.
void prepareStandardErrorNoWait();
// Writes what standard error takes now; false when some of it could not go.
// Async-signal-safe: no allocation, no lock, errno kept.
bool writeStandardErrorNoWait(const char* text, std::size_t len);

// For a line written as the program ends, once its other threads may be
// gone: a pipe, terminal or socket is written as writeStandardErrorNoWait
// does; a regular file or block device is written on a thread of its own,
// waited for up to allowed and then left behind, so a file system that stops
// answering never holds the caller. True when all of it was written in time.
// Not for signal handlers (it allocates and starts a thread).
bool writeStandardErrorWithin(const char* text, std::size_t len, std::chrono::milliseconds allowed);

// Tests: what writes standard error's bytes when it is a regular file or a
// block device, in place of write(2) (a file system that does not answer);
// null: write(2) again.
using StandardErrorFileWrite = std::function<ssize_t(int fd, const char* text, std::size_t len)>;
void setStandardErrorFileWrite(StandardErrorFileWrite write);
