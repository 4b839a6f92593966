#include "tests/connection/hanging_resolver.h"

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <netdb.h>
#include <thread>

// Defined in the program itself, so it takes the place of the C library's
// function for every caller in the process, the core's resolver included.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    using Fn = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "getaddrinfo"));
    const bool numeric_only = hints && (hints->ai_flags & AI_NUMERICHOST);
    if (node && std::strcmp(node, HANGING_HOST) == 0 && !numeric_only) {
        std::this_thread::sleep_for(std::chrono::seconds(HANGING_LOOKUP_SECONDS));
        return EAI_AGAIN;
    }
    return next ? next(node, service, hints, res) : EAI_SYSTEM;
}
