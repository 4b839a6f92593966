#pragma once
// Tasks run in order per key, each key on a thread of its own: a key whose
// task does not return (a folder on a network share that stopped answering)
// holds only the tasks queued under it. A key's thread ends when its queue is
// empty; the next task queued under the key starts another. Any thread.
//
// An OrderedWorkers lives as long as the process (its threads are never
// joined and may still run while the process ends): never destroy one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/mutex.h"

class OrderedWorkers {
public:
    using Clock = std::chrono::steady_clock;
    // abandoned: the workers were closed before the task's turn came, or
    // while it waited; it cleans up without doing its work.
    using Task = std::function<void(bool abandoned)>;
    enum class Queued {
        Yes,
        Full,      // the key already has waitingLimit tasks waiting
        NoThread,  // the key had no thread and none could be started
        Closed,    // close() ran: no new tasks
    };

    // threadName: what the system shows for the threads (at most 15 bytes).
    explicit OrderedWorkers(const char* threadName);
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    // Queues work behind the key's tasks and returns at once. waitingLimit:
    // how many tasks may wait behind the running one (0: any number). work is
    // kept only when the answer is Yes.
    Queued queue(const std::string& key, Task work, size_t waitingLimit = 0);
    // How long the key's running task has run; zero when none runs.
    Clock::duration runningFor(const std::string& key);
    // No new tasks; waits up to allowed for every queue to empty, then sets
    // abandon() and waits up to grace more. Later calls return at once.
    void close(std::chrono::milliseconds allowed, std::chrono::milliseconds grace);
    bool closed();
    // Set when close() ran out of time: a running task stops at its next piece.
    const std::atomic<bool>& abandon() const { return abandon_; }

private:
    // One key's queue; it exists while a thread serves it.
    struct Line {
        std::deque<Task> tasks;
        bool busy = false;  // the thread runs a task taken off the queue
        Clock::time_point since;
    };

    void serve(const std::string& key);
    bool startThread(const std::string& key) REQUIRES(mu_);

    const char* const threadName_;
    Mutex mu_;
    std::condition_variable changed_;  // a line ended, or a task finished
    std::map<std::string, Line> lines_ GUARDED_BY(mu_);
    bool closed_ GUARDED_BY(mu_) = false;
    std::atomic<bool> abandon_{false};
};
