#pragma once
// The Dahua RPC2 client: JSON calls POSTed to "/RPC2_Login" (login) and
// "/RPC2" (everything else), the two-step challenge login and its digest.
// One client belongs to one thread.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/core_error.h"

struct DahuaSession {
    std::string address;  // "http://" host [":" port]
    std::string username;
    std::string password;
    std::optional<std::string> session;
    uint32_t next_id = 1;
    // When set, a call ends early with ConnectStopped once this turns true (borrowed).
    const std::atomic<bool>* stop = nullptr;
};

struct DahuaReply {
    std::optional<std::string> session, realm, random, encryption;
    bool result = false;
};

DahuaSession newDahuaClient(std::string_view address, std::string_view username, std::string_view password);
void freeDahuaClient(DahuaSession& client);

// The request body: {"method":...,"params":...,"session":...,"id":N} without
// whitespace; params is inserted as given; the session is JSON-escaped.
std::string dahuaRequestBody(std::string_view method, std::string_view params,
                             const std::optional<std::string>& session, uint32_t id);
std::string dahuaChallengeParams(std::string_view username);
std::string dahuaAnswerParams(std::string_view username, std::string_view digest);
// Reads a reply; MalformedResponse when it is not a JSON object.
Result<DahuaReply> parseDahuaReply(std::string_view body);
// MD5 of a ":" b ":" c as 32 upper-case hexadecimal digits.
std::string dahuaDigest(std::string_view a, std::string_view b, std::string_view c);

Result<DahuaReply> dahuaCall(DahuaSession& client, std::string_view path, std::string_view method,
                             std::string_view params);
Status dahuaLogin(DahuaSession& client);
void dahuaLogout(DahuaSession& client);
