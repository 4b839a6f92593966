/*
 * Runs queued tasks in order per key, each key served by a detached thread that lives only while
 * its line holds tasks. queue() makes a line and starts its thread. serve() drains the line and
 * erases it under the same mutex. close() waits on the condition variable for every line to go,
 * then raises the abandon flag.
 */
#include "gui/keeping/ordered_workers.h"

#include <utility>

#include "platform/threads.h"

OrderedWorkers::OrderedWorkers(const char* threadName) : threadName_(threadName) {}

OrderedWorkers::Queued OrderedWorkers::queue(const std::string& key, Task work, size_t waitingLimit) {
    MutexLock lock(mu_);
    if (closed_) return Queued::Closed;
    const auto found = lines_.find(key);
    if (found != lines_.end()) {
        // Only waiting tasks count, since serve() pops the running one: with waitingLimit 1, one
        // task running and one waiting, the next call gets Full.
        if (waitingLimit != 0 && found->second.tasks.size() >= waitingLimit) return Queued::Full;
        found->second.tasks.push_back(std::move(work));
        return Queued::Yes;
    }
    lines_[key].tasks.push_back(std::move(work));
    if (startThread(key)) return Queued::Yes;
    // A line must never exist without a thread serving it, or its tasks would never run and later
    // calls would pile up behind them.
    lines_.erase(key);
    return Queued::NoThread;
}

bool OrderedWorkers::startThread(const std::string& key) {
    ThreadHandle thread;  // detached when it goes out of scope
    return thread.start([this, key] { serve(key); });
}

// The key's thread: its tasks in order; the line goes with the last one.
void OrderedWorkers::serve(const std::string& key) {
    nameCurrentThread(threadName_);
    UniqueLock lock(mu_);
    for (;;) {
        // Only this thread erases its line, so the reference holds across the unlock.
        Line& line = lines_.at(key);
        if (line.tasks.empty()) {
            // Erasing under the lock that queue() takes means a task queued after this sees no
            // line and starts a fresh thread, so no task lands in a line nobody serves.
            lines_.erase(key);
            changed_.notify_all();
            return;
        }
        Task next = std::move(line.tasks.front());
        line.tasks.pop_front();
        line.busy = true;
        line.since = Clock::now();
        lock.unlock();
        next(abandon_.load());
        // Destroys the task's captures before the lock is taken again, so their destructors never
        // run while mu_ is held.
        next = nullptr;
        lock.lock();
        line.busy = false;
        changed_.notify_all();
    }
}

OrderedWorkers::Clock::duration OrderedWorkers::runningFor(const std::string& key) {
    MutexLock lock(mu_);
    const auto found = lines_.find(key);
    if (found == lines_.end() || !found->second.busy) return Clock::duration::zero();
    return Clock::now() - found->second.since;
}

void OrderedWorkers::close(std::chrono::milliseconds allowed, std::chrono::milliseconds grace) {
    UniqueLock lock(mu_);
    if (closed_) return;
    closed_ = true;
    const auto settled = [this]() REQUIRES(mu_) { return lines_.empty(); };
    if (changed_.wait_for(lock.native(), allowed, settled)) return;
    abandon_.store(true);
    changed_.wait_for(lock.native(), grace, settled);
}

bool OrderedWorkers::closed() {
    MutexLock lock(mu_);
    return closed_;
}
