#pragma once
// The Dahua RPC2 client: JSON calls POSTed to "/RPC2_Login" (login) and
// "/RPC2" (everything else), the two-step challenge login and its digest.
// One client belongs to one thread.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/core_error.h"

struct DahuaSession {
    std::string address;  // "http://" host [":" port]
    std::string username;
    std::string password;
    std::optional<std::string> session;
    bool numeric_session = false;  // the device wrote its session id as a JSON number
    uint32_t next_id = 1;
    // When set, a call ends early with ConnectStopped once this turns true (borrowed).
    const std::atomic<bool>* stop = nullptr;
    int64_t keep_alive_interval_s = 0;  // given at login; 0 = none given
};

// The error code of a call on a session the device no longer knows.
constexpr int64_t DAHUA_INVALID_SESSION = 287637505;

struct DahuaReply {
    std::optional<std::string> session, realm, random, encryption;
    bool session_is_number = false;
    bool result = false;
    std::optional<int64_t> error_code;           // "error": {"code": N}
    std::optional<int64_t> keep_alive_interval;  // "params": {"keepAliveInterval": N}
};

DahuaSession newDahuaClient(std::string_view address, std::string_view username, std::string_view password);
void freeDahuaClient(DahuaSession& client);

// The request body: {"method":...,"params":...,"session":...,"id":N} without
// whitespace; params is inserted as given; the session is JSON-escaped, or
// written as a number when the device sent it as one.
std::string dahuaRequestBody(std::string_view method, std::string_view params,
                             const std::optional<std::string>& session, uint32_t id, bool numeric_session = false);
std::string dahuaChallengeParams(std::string_view username);
std::string dahuaAnswerParams(std::string_view username, std::string_view digest);
// Reads a reply; MalformedResponse when it is not a JSON object. A session
// id is taken as a string or as a whole number.
Result<DahuaReply> parseDahuaReply(std::string_view body);
// MD5 of a ":" b ":" c as 32 upper-case hexadecimal digits.
std::string dahuaDigest(std::string_view a, std::string_view b, std::string_view c);

Result<DahuaReply> dahuaCall(DahuaSession& client, std::string_view path, std::string_view method,
                             std::string_view params);
Status dahuaLogin(DahuaSession& client);
void dahuaLogout(DahuaSession& client);
