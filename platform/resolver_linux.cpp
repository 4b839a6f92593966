/*
 * Resolves host:port with getaddrinfo, first as a numeric literal on the calling thread, then as a
 * name on a detached thread while the caller waits on a condition variable. The Lookup is held by
 * shared_ptr on both sides, so whichever side lets go last frees it. In each round the wait checks
 * the answer, the stop flag and the deadline, in that order.
 */
#include "platform/resolver.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>

#include "platform/mutex.h"
#include "platform/threads.h"

namespace {

using Clock = std::chrono::steady_clock;
// Bounds each wait, so a stop flag set without any notify is seen within about a second.
constexpr auto WAIT_SLICE = std::chrono::seconds(1);

// One lookup's answer, shared by the caller and the resolver thread; whichever
// lets go last frees it.
struct Lookup {
    Mutex lock;
    std::condition_variable done_cv;
    std::optional<Result<std::vector<ResolvedAddress>>> answer GUARDED_BY(lock);  // set once by the resolver thread
};

Result<std::vector<ResolvedAddress>> systemLookup(const std::string& host, uint16_t port, int extra_flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // AI_NUMERICSERV fits because the service is always the port's digits. The caller may add
    // AI_NUMERICHOST to refuse names.
    hints.ai_flags = AI_NUMERICSERV | extra_flags;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) return CoreError::NameResolutionFailed;
    std::vector<ResolvedAddress> out;
    for (addrinfo* a = list; a; a = a->ai_next) {
        // Entries without an address are skipped. The rest keep the resolver's order, and their
        // sockaddr bytes are copied before freeaddrinfo releases the list.
        if (!a->ai_addr || a->ai_addrlen == 0) continue;
        ResolvedAddress r;
        r.family = a->ai_family;
        const auto* bytes = reinterpret_cast<const uint8_t*>(a->ai_addr);
        r.addr.assign(bytes, bytes + a->ai_addrlen);
        out.push_back(std::move(r));
    }
    ::freeaddrinfo(list);
    if (out.empty()) return CoreError::NameResolutionFailed;
    return out;
}

std::string withoutBrackets(const std::string& host) {
    // Removes brackets only when they are at both ends: "[::1]" gives "::1", while "[::1" is
    // passed on unchanged.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

}  // namespace

Result<std::vector<ResolvedAddress>> resolveHostWithin(const std::string& host, uint16_t port,
                                                       const WaitLimits& limits) {
    const std::string name = withoutBrackets(host);
    if (name.empty()) return CoreError::NameResolutionFailed;
    // An address literal needs no name server.
    Result<std::vector<ResolvedAddress>> numeric = systemLookup(name, port, AI_NUMERICHOST);
    // A failed numeric lookup only means the name is not a literal. Its error is dropped and the
    // name goes to the thread.
    if (numeric) return numeric;

    auto lookup = std::make_shared<Lookup>();
    ThreadHandle resolver;
    // The thread captures the shared_ptr and copies of name and port, so nothing it uses lives in
    // this call's frame.
    const bool started = resolver.start([lookup, name, port] {
        Result<std::vector<ResolvedAddress>> answer = systemLookup(name, port, 0);
        MutexLock guard(lookup->lock);
        // The answer is set and notified under the lock, and the caller holds the lock until wait
        // releases it, so the notify cannot fall between its check and its wait.
        lookup->answer.emplace(std::move(answer));
        lookup->done_cv.notify_all();
    });
    // No thread means nothing was shared; the Lookup is freed here.
    if (!started) return CoreError::SystemResources;
    // The handle is dropped unjoined below: the thread detaches and may outlive this call.

    UniqueLock guard(lookup->lock);
    for (;;) {
        // The answer is checked first, so an answer that has already arrived wins even when stop
        // or the deadline also holds.
        if (lookup->answer) return std::move(*lookup->answer);
        if (limits.stop && limits.stop->load()) return CoreError::ConnectStopped;
        const Clock::time_point now = Clock::now();
        if (now >= limits.deadline) return CoreError::Timeout;
        // With 2.5 s left the wait lasts 1 s; with 0.3 s left it waits only until the deadline.
        const Clock::time_point until = limits.deadline - now > WAIT_SLICE ? now + WAIT_SLICE : limits.deadline;
        // The predicate guards against spurious wakeups. A timeout falls back into the loop for
        // the stop and deadline checks.
        lookup->done_cv.wait_until(guard.native(), until, [&]() REQUIRES(lookup->lock) { return lookup->answer.has_value(); });
    }
}
