#pragma once
// The program's copy of its log lines on standard error, written by a thread
// of its own ("hv-stderr", a LogQueue) so that a reader that stops reading (a
// pipe into a pager nobody scrolls, a stalled log collector) or a file on a
// file system that stops answering holds only that thread, never the caller.
// The queue holds 256 KiB: a line that finds it full is dropped and counted,
// and the count is told on standard error with the next line that goes
// through, and in the log file. Where no thread can be had, a line is written only if standard
// error takes it at once.

#include <chrono>
#include <cstddef>
#include <cstdint>

// Queues text (a line feed is added when missing) and returns. Any thread.
void copyToStandardError(const char* text, std::size_t len);
// Waits up to allowed until the lines queued so far are written (tests).
bool settleStandardError(std::chrono::milliseconds allowed);
// At exit: waits up to allowed for the lines queued; a writer still held then
// is left behind (never joined), and later lines do not wait for it.
void finishStandardError(std::chrono::milliseconds allowed);
// From the crash handler: the lines still queued, written without waiting.
void writeQueuedStandardErrorForCrash();
// Lines dropped because the queue was full, since the start (tests).
uint64_t standardErrorDroppedCount();
