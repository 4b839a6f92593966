#pragma once
// A gate a test holds shut to stand for a dependency that does not answer
// (a stuck disk): pass() blocks until open() and records that a caller arrived.
#include <chrono>
#include <condition_variable>
#include <mutex>

class Gate {
public:
    // Blocks the caller until the gate is open.
    void pass() {
        std::unique_lock<std::mutex> lock(mu_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    void open() {
        std::lock_guard<std::mutex> lock(mu_);
        open_ = true;
        changed_.notify_all();
    }
    // True once a caller is held at the gate (bounded wait).
    bool waitForCaller(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mu_);
        return changed_.wait_for(lock, timeout, [this] { return waiting_ > 0; });
    }
    bool isOpen() {
        std::lock_guard<std::mutex> lock(mu_);
        return open_;
    }

private:
    std::mutex mu_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};
