#pragma once
// A mutex the lock analysis knows (std::mutex carries no annotations), its
// scoped lock, and a movable lock for condition variables. Same costs and
// behaviour as std::mutex, std::lock_guard and std::unique_lock.

#include <mutex>

#include "platform/thread_annotations.h"

class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return m_.try_lock(); }

    // The std::mutex underneath, for std::unique_lock (see UniqueLock).
    std::mutex& native() { return m_; }

private:
    std::mutex m_;
};

// Holds the mutex from construction to the end of the scope.
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& m) ACQUIRE(m) : m_(m) { m_.lock(); }
    ~MutexLock() RELEASE() { m_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_;
};

// A scoped lock that can be released and taken again, and that a
// std::condition_variable waits on through native(). A wait gives the mutex
// up and takes it back before it returns, so to the analysis the mutex stays
// held across it.
class SCOPED_CAPABILITY UniqueLock {
public:
    explicit UniqueLock(Mutex& m) ACQUIRE(m) : lock_(m.native()) {}
    ~UniqueLock() RELEASE() {}
    UniqueLock(const UniqueLock&) = delete;
    UniqueLock& operator=(const UniqueLock&) = delete;

    void lock() ACQUIRE() { lock_.lock(); }
    void unlock() RELEASE() { lock_.unlock(); }

    std::unique_lock<std::mutex>& native() { return lock_; }

private:
    std::unique_lock<std::mutex> lock_;
};

// A mutex the same thread may take again while it holds it. The analysis
// sees an ordinary capability: a function that takes it again while its
// caller holds it must not say EXCLUDES.
class CAPABILITY("mutex") RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }

private:
    std::recursive_mutex m_;
};

// Holds the recursive mutex from construction to the end of the scope.
class SCOPED_CAPABILITY RecursiveMutexLock {
public:
    explicit RecursiveMutexLock(RecursiveMutex& m) ACQUIRE(m) : m_(m) { m_.lock(); }
    ~RecursiveMutexLock() RELEASE() { m_.unlock(); }
    RecursiveMutexLock(const RecursiveMutexLock&) = delete;
    RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

private:
    RecursiveMutex& m_;
};
