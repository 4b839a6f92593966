/*
 * Starts threads through pthreads so the stack size can be set. body is moved into a heap
 * StartRecord, which the new thread takes ownership of and runs. ThreadHandle records in has_
 * whether it holds a thread that can be joined; destroying or overwriting a handle detaches that
 * thread. runWithin waits with a limit: a BoundedAnswer shared by the waiter and the thread
 * carries the result under a mutex and condition variable.
 */
#include "platform/threads.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/mutex.h"
#include "platform/signal_stack.h"

namespace {
std::atomic<bool> startsRefused{false};

struct StartRecord {
    std::function<void()> body;
};

void* threadEntry(void* arg) {
    // The record is freed by the thread itself once body returns.
    std::unique_ptr<StartRecord> rec(static_cast<StartRecord*>(arg));
    installThreadSignalStack();
    rec->body();
    return nullptr;
}
}  // namespace

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
        // A thread still held is detached before the handle takes over another one.
        if (has_) pthread_detach(thread_);
        thread_ = other.thread_;
        has_ = other.has_;
        other.has_ = false;
    }
    return *this;
}

ThreadHandle::~ThreadHandle() {
    if (has_) pthread_detach(thread_);
}

bool ThreadHandle::start(std::function<void()> body) {
    // A handle that already holds a thread refuses a second; refuseThreadStarts makes every start
    // fail.
    if (has_ || startsRefused.load()) return false;
    // nothrow turns a failed allocation into false, like a failed create.
    auto* rec = new (std::nothrow) StartRecord{std::move(body)};
    if (!rec) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        delete rec;
        return false;
    }
    pthread_attr_setstacksize(&attr, THREAD_STACK_SIZE);
    int rc = pthread_create(&thread_, &attr, threadEntry, rec);
    pthread_attr_destroy(&attr);
    // The record never reached a thread, so it is freed here.
    if (rc != 0) {
        delete rec;
        return false;
    }
    has_ = true;
    return true;
}

void ThreadHandle::join() {
    if (!has_) return;
    // has_ is cleared before joining, so a later join or the destructor does nothing.
    has_ = false;
    pthread_join(thread_, nullptr);
}

bool ThreadHandle::isCallingThread() const { return has_ && pthread_equal(thread_, pthread_self()) != 0; }

void refuseThreadStarts(bool refused) { startsRefused = refused; }

namespace {
// The answer of work run by runWithin, shared with its thread (which may outlive the wait).
struct BoundedAnswer {
    Mutex mu;
    std::condition_variable cond;
    bool done GUARDED_BY(mu) = false;
    bool succeeded GUARDED_BY(mu) = false;
};
}  // namespace

BoundedRun runWithin(std::chrono::milliseconds allowed, std::function<bool()> work) {
    // The copy captured by the thread keeps the answer alive after runWithin returns StillRunning.
    auto answer = std::make_shared<BoundedAnswer>();
    ThreadHandle thread;
    const bool started = thread.start([answer, work = std::move(work)] {
        const bool succeeded = work();
        MutexLock lock(answer->mu);
        answer->done = true;
        answer->succeeded = succeeded;
        answer->cond.notify_all();
    });
    if (!started) return BoundedRun::NoThread;
    UniqueLock lock(answer->mu);
    // The predicate covers spurious wakeups and a notify sent before the wait began; false after
    // allowed means the work is still running.
    if (!answer->cond.wait_for(lock.native(), allowed, [&]() REQUIRES(answer->mu) { return answer->done; }))
        return BoundedRun::StillRunning;  // the handle detaches
    const bool succeeded = answer->succeeded;
    // The lock is released before join, so waiting for the thread's end holds no lock.
    lock.unlock();
    thread.join();
    return succeeded ? BoundedRun::Succeeded : BoundedRun::Failed;
}

void nameCurrentThread(const char* name) {
    char cut[16] = {};
    // Copies at most 15 bytes and leaves the 16th as the terminator, which fits Linux's
    // thread-name limit; a longer name is cut, not refused.
    for (int i = 0; i < 15 && name[i]; ++i) cut[i] = name[i];
    pthread_setname_np(pthread_self(), cut);
}

bool lowerCurrentThreadPriority(int nice) {
    if (nice < 0 || nice > 19) return false;
    // On Linux, setpriority with PRIO_PROCESS and a thread id changes only that thread; values
    // outside 0-19 are refused before the call.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice) == 0;
}
