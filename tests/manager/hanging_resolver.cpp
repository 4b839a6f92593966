/*
 * Overrides getaddrinfo for the test program. Lookups of HANGING_HOST wait on one process-wide
 * Hang state until releaseHangingResolver sets released or 60 seconds pass, then fail with
 * EAI_AGAIN. hangingLookups counts the waiting lookups, and every other name goes to the next
 * getaddrinfo found through dlsym.
 */
#include "tests/manager/hanging_resolver.h"

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

struct Hang {
    std::mutex lock;
    std::condition_variable cond;
    int blocked = 0;        // lock
    bool released = false;  // lock
};

Hang& hang() {
    static Hang h;
    return h;
}

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

}  // namespace

int hangingLookups() {
    std::lock_guard<std::mutex> guard(hang().lock);
    return hang().blocked;
}

void releaseHangingResolver() {
    std::lock_guard<std::mutex> guard(hang().lock);
    hang().released = true;
    hang().cond.notify_all();
}

// Declared as glibc declares it: not noexcept, since the lookup is a cancellation point.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    if (node && std::strcmp(node, HANGING_HOST) == 0) {
        Hang& h = hang();
        std::unique_lock<std::mutex> guard(h.lock);
        ++h.blocked;
        h.cond.wait_for(guard, std::chrono::seconds(60), [&] { return h.released; });
        --h.blocked;
        return EAI_AGAIN;
    }
    // The next definition is found once and reused; if there is none, lookups fail with EAI_FAIL.
    static const auto real = reinterpret_cast<GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return real ? real(node, service, hints, res) : EAI_FAIL;
}
