#pragma once
// Log lines handed to a thread of their own, which writes them in the order
// they came, so no caller (the GUI thread above all) waits for the disk or a
// reader. The queue holds a bounded number of bytes: a line that finds it full
// is dropped and counted, and so is a line the writer could not write; the
// counts are told through the writer with the next line that goes through,
// and also to the target's teller (standard error, for the log file's queue),
// and there at exit. The program has two: the log file's and standard
// error's.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/mutex.h"
#include "platform/threads.h"

class LogQueue {
public:
    // Writes one line (ending in a line feed) on the queue's thread; false when it could not.
    using Write = std::function<bool(const std::string& line)>;
    // Writes to fd without allocation or locks (from the crash handler).
    using CrashWrite = bool (*)(int fd, const char* text, std::size_t len);

    // Where the lines go and what the queue's notices call it.
    struct Target {
        Write write;
        // When no thread can be started, a line is written on the caller's
        // thread with this (empty: write).
        Write writeWithoutThread;
        // Where the counts of lost lines are told besides the writer; none when null.
        void (*tell)(const std::string& notice) = nullptr;
        const char* name = "the log file";  // "... lines dropped (<name> fell behind)"
        const char* threadName = "hv-log";
    };

    LogQueue(std::size_t capacityBytes, Target target);
    // The log file's names, no teller (tests).
    LogQueue(std::size_t capacityBytes, Write write);
    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;
    // Only for a queue whose writer is not stuck (tests); the program's queue lives on.
    ~LogQueue();

    // Queues one line and returns at once (any thread). After finish(), waits
    // a short bounded time for the line's write, unless the writer was already
    // found not to answer.
    void push(std::string line);
    // Waits up to allowed until every line queued so far is written or
    // failed. True when none is left.
    bool settle(std::chrono::milliseconds allowed);
    // At exit, with the window gone: waits up to allowed for the lines queued,
    // then tells on standard error what could not be written. The process's
    // last lines (after this) wait for their own write, boundedly.
    void finish(std::chrono::milliseconds allowed);
    // On a faulting thread, from the crash handler: writes the lines still
    // queued to fd with write (no allocation, no lock waited for) and stops
    // the queue's own writes. Gives up after a short while when the writer
    // does not come back.
    void writeQueuedForCrash(int fd, CrashWrite write);

    uint64_t droppedCount();
    uint64_t failedCount();

private:
    void run();
    // The counts not told yet, as one line; empty when there are none.
    std::string takeNotice() REQUIRES(mu_);

    // Tells text through the target's teller, if any (no lock held).
    void tell(const std::string& text) const;

    const std::size_t capacity_;
    const Target target_;
    Mutex mu_;
    std::condition_variable changed_;  // a line queued, one written, or the end asked
    std::deque<std::string> lines_ GUARDED_BY(mu_);
    std::size_t bytes_ GUARDED_BY(mu_) = 0;
    uint64_t queued_ GUARDED_BY(mu_) = 0;  // lines accepted so far
    uint64_t done_ GUARDED_BY(mu_) = 0;    // of those, written or failed
    uint64_t dropped_ GUARDED_BY(mu_) = 0;
    uint64_t failed_ GUARDED_BY(mu_) = 0;
    uint64_t droppedUntold_ GUARDED_BY(mu_) = 0;
    uint64_t failedUntold_ GUARDED_BY(mu_) = 0;
    bool busy_ GUARDED_BY(mu_) = false;  // the thread writes a line it took
    bool started_ GUARDED_BY(mu_) = false;
    bool stop_ GUARDED_BY(mu_) = false;
    bool ending_ GUARDED_BY(mu_) = false;  // finish() ran: each line waits a little for its write
    bool stuck_ GUARDED_BY(mu_) = false;   // at exit the writer did not keep up: lines no longer wait
    std::atomic<bool> crashing_{false};
    ThreadHandle thread_;
};
