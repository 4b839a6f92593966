/*
 * Moves log lines from any calling thread to one writer thread through a deque bounded in bytes
 * and guarded by mu_, with changed_ waking both sides. push() starts the thread on first use,
 * appends the line and bumps queued_. run() takes lines in order, writes each with the lock
 * released and bumps done_. settle() and finish() wait by comparing done_ with a snapshot of
 * queued_. Lost lines are counted both in totals and in untold counts that a notice reports and
 * resets.
 */
#include "gui/diag/log_queue.h"

#include <time.h>

#include <utility>

namespace {
// How long a crash waits for a line being written to finish.
constexpr int CRASH_TRIES = 200;
// The crash path waits at most about 200 × 1 ms, a fifth of a second, for the writer to let go.
constexpr long CRASH_TRY_NS = 1000000;  // 1 ms
// After finish(), how long a line waits for its own write before the log counts as stuck.
constexpr auto EXIT_LINE_WAIT = std::chrono::milliseconds(500);
}  // namespace

LogQueue::LogQueue(std::size_t capacityBytes, Target target) : capacity_(capacityBytes), target_(std::move(target)) {}

LogQueue::LogQueue(std::size_t capacityBytes, Write write)
    : LogQueue(capacityBytes, Target{std::move(write), {}, nullptr, "the log file", "hv-log"}) {}

void LogQueue::tell(const std::string& text) const {
    if (target_.tell) target_.tell(text);
}

LogQueue::~LogQueue() {
    {
        MutexLock lock(mu_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void LogQueue::push(std::string line) {
    UniqueLock lock(mu_);
    if (crashing_.load()) return;
    // started_ stays false when the start fails, so each later push tries again to start the
    // thread.
    if (!started_) started_ = thread_.start([this] { run(); });
    if (!started_) {  // no thread: written here, the way that suits the caller's thread
        lock.unlock();
        (target_.writeWithoutThread ? target_.writeWithoutThread : target_.write)(line);
        return;
    }
    // Only the texts' bytes count: with capacity 256 and 200 bytes queued, a 60-byte line is
    // dropped, while a 56-byte line fits exactly.
    if (bytes_ + line.size() > capacity_) {
        ++dropped_;
        ++droppedUntold_;
        return;
    }
    bytes_ += line.size();
    lines_.push_back(std::move(line));
    // mine is this line's sequence number; run() takes lines in order and bumps done_ once per
    // line, so done_ >= mine means this line was written or failed.
    const uint64_t mine = ++queued_;
    changed_.notify_all();
    if (!ending_ || stuck_) return;
    const bool written = changed_.wait_for(lock.native(), EXIT_LINE_WAIT, [this, mine]() REQUIRES(mu_) {
        return done_ >= mine || crashing_.load();
    });
    if (written) return;
    stuck_ = true;
    lock.unlock();
    tell(std::string("[gui] log: ") + target_.name + " did not answer at exit; later lines do not wait for it\n");
}

void LogQueue::run() {
    nameCurrentThread(target_.threadName);
    UniqueLock lock(mu_);
    for (;;) {
        // While crashing_ is set the thread takes no line, even with lines queued, so the crash
        // handler alone writes what is left.
        const auto ready = [this]() REQUIRES(mu_) { return (!lines_.empty() || stop_) && !crashing_.load(); };
        changed_.wait(lock.native(), ready);
        if (lines_.empty()) return;  // asked to stop with nothing left
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        bytes_ -= line.size();
        busy_ = true;
        lock.unlock();
        const bool written = target_.write(line);
        lock.lock();
        ++done_;
        if (!written) {
            ++failed_;
            ++failedUntold_;
        }
        // A notice follows only a successful write; after a failure the counts stay untold until a
        // later write succeeds or finish() reports them.
        std::string notice = written ? takeNotice() : std::string();
        if (!notice.empty()) {
            lock.unlock();
            tell(notice);
            target_.write(notice);
            lock.lock();
        }
        busy_ = false;
        changed_.notify_all();
    }
}

std::string LogQueue::takeNotice() {
    if (droppedUntold_ == 0 && failedUntold_ == 0) return {};
    const std::string name = target_.name;
    std::string text = "[gui] log:";
    if (droppedUntold_ > 0) text += " " + std::to_string(droppedUntold_) + " lines dropped (" + name + " fell behind)";
    if (droppedUntold_ > 0 && failedUntold_ > 0) text += ",";
    if (failedUntold_ > 0) text += " " + std::to_string(failedUntold_) + " lines not written (" + name + " failed)";
    droppedUntold_ = 0;
    failedUntold_ = 0;
    return text + "\n";
}

bool LogQueue::settle(std::chrono::milliseconds allowed) {
    UniqueLock lock(mu_);
    const uint64_t upTo = queued_;
    return changed_.wait_for(lock.native(), allowed, [this, upTo]() REQUIRES(mu_) { return done_ >= upTo && !busy_; });
}

void LogQueue::finish(std::chrono::milliseconds allowed) {
    UniqueLock lock(mu_);
    ending_ = true;
    const uint64_t upTo = queued_;
    const auto settled = [this, upTo]() REQUIRES(mu_) { return done_ >= upTo && !busy_; };
    // A second call does not wait again for a writer already found stuck.
    if (!stuck_) stuck_ = !changed_.wait_for(lock.native(), allowed, settled);
    const uint64_t left = queued_ - done_;
    if (left == 0 && droppedUntold_ == 0 && failedUntold_ == 0) return;
    const std::string text = "[gui] log: at exit " + std::to_string(left) + " lines not yet written, " +
                             std::to_string(droppedUntold_) + " dropped and " + std::to_string(failedUntold_) +
                             " not written before (" + target_.name + " did not answer)\n";
    droppedUntold_ = 0;
    failedUntold_ = 0;
    lock.unlock();
    tell(text);
}

void LogQueue::writeQueuedForCrash(int fd, CrashWrite write) {
    crashing_.store(true);
    for (int i = 0; i < CRASH_TRIES; ++i) {
        // try_lock, never lock: the faulting thread itself, or a stalled writer, may hold mu_, so
        // each failed try sleeps 1 ms and tries again.
        if (mu_.try_lock()) {
            const bool idle = !busy_;
            if (idle)
                for (const std::string& line : lines_)
                    if (!write(fd, line.data(), line.size())) break;
            mu_.unlock();
            if (idle) return;
        }
        const timespec pause{0, CRASH_TRY_NS};
        nanosleep(&pause, nullptr);
    }
}

uint64_t LogQueue::droppedCount() {
    MutexLock lock(mu_);
    return dropped_;
}

uint64_t LogQueue::failedCount() {
    MutexLock lock(mu_);
    return failed_;
}
