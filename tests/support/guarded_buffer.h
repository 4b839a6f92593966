#pragma once
// A buffer whose end touches an inaccessible page, so that a write past it
// faults at once, also from code built without sanitizers (FFmpeg's own).

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t len) {
        std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        std::size_t rounded = (len + 15) & ~static_cast<std::size_t>(15);  // as aligned as new[] gives
        span_ = (rounded + page - 1) / page * page + page;
        void* m = ::mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return;
        base_ = static_cast<uint8_t*>(m);
        if (::mprotect(base_ + span_ - page, page, PROT_NONE) != 0) return;
        data_ = base_ + span_ - page - rounded;
    }
    ~GuardedBuffer() {
        if (base_) ::munmap(base_, span_);
    }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    uint8_t* data() { return data_; }  // null when the mapping failed

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    std::size_t span_ = 0;
};
