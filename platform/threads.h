#pragma once
// Core threads: 16 MiB stacks (std::thread cannot set the stack size).
// A ThreadHandle is joined at most once; joining forgets the handle.

#include <chrono>
#include <cstddef>
#include <functional>
#include <pthread.h>

constexpr std::size_t THREAD_STACK_SIZE = 16u * 1024u * 1024u;

class ThreadHandle {
public:
    ThreadHandle() = default;
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;
    ThreadHandle(ThreadHandle&& other) noexcept { *this = std::move(other); }
    ThreadHandle& operator=(ThreadHandle&& other) noexcept;
    ~ThreadHandle();  // detaches a thread that was never joined

    // Starts body on a new thread with a 16 MiB stack. False when the thread
    // cannot be created (the handle then stays empty).
    bool start(std::function<void()> body);
    // Waits without limit for the thread's end; does nothing without a thread.
    void join();
    bool running() const { return has_; }
    // True when the handle's thread is the one calling (it cannot join itself).
    bool isCallingThread() const;

private:
    pthread_t thread_{};
    bool has_ = false;
};

// What came of work run with a bounded wait (runWithin).
enum class BoundedRun { Succeeded, Failed, StillRunning, NoThread };
// Runs work on a thread of its own and waits up to allowed for its answer. A
// thread still running then is left to end by itself (with the process), so
// work must own everything it uses. For writes that a folder which does not
// answer may hold in the kernel.
BoundedRun runWithin(std::chrono::milliseconds allowed, std::function<bool()> work);

// Tests: while refused, every start() fails as when the system has no thread
// left to give.
void refuseThreadStarts(bool refused);

// Gives the calling thread a name the system shows (ps, top, /proc/<pid>/task/<tid>/comm); at most 15 bytes.
void nameCurrentThread(const char* name);
// Lowers the calling thread's CPU priority to nice (0-19; on Linux nice is per
// thread, and threads it starts later inherit it). False when refused.
bool lowerCurrentThreadPriority(int nice);
