#pragma once
// The one description of an ONVIF service to talk to: where, as whom, the
// camera's clock offset for signing, and the caller's stop flag.
#include <atomic>
#include <cstdint>
#include <string>

// Where and as whom requests go. A plain value: copying is cheap.
struct OnvifClient {
    std::string service_url;
    std::string username;
    std::string password;
    int64_t clock_offset_s = 0;  // camera UTC minus local UTC
    // When set, a request ends early with ConnectStopped once this turns true
    // (borrowed; it must outlive the requests).
    const std::atomic<bool>* stop = nullptr;
    // When set, receives the innermost Subcode value of a fault answer
    // ("ter:WellFormed"), or is emptied.
    std::string* fault_code = nullptr;
};
