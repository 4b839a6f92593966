#include "platform/threads.h"

#include <memory>

#include "platform/signal_stack.h"

namespace {
struct StartRecord {
    std::function<void()> body;
};

void* threadEntry(void* arg) {
    std::unique_ptr<StartRecord> rec(static_cast<StartRecord*>(arg));
    installThreadSignalStack();
    rec->body();
    return nullptr;
}
}  // namespace

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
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
    if (has_) return false;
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
    if (rc != 0) {
        delete rec;
        return false;
    }
    has_ = true;
    return true;
}

void ThreadHandle::join() {
    if (!has_) return;
    has_ = false;
    pthread_join(thread_, nullptr);
}
