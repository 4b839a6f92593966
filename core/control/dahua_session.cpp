/*
 * Implements the Dahua RPC2 client: JSON request bodies with a rising id and the session, the
 * POST, the parsing of replies, the two-step login and the logout. dahuaLogin first asks
 * /RPC2_Login for a challenge (realm, random and session). It then answers with an MD5 digest
 * chained from the username, realm, password and random. The session from the replies is stored in
 * the DahuaSession, together with whether it came as a number, and goes with every later call.
 * Every request passes through dahuaCall, which turns transport errors and HTTP statuses other
 * than 200 into errors and parses the rest.
 */
#include "core/control/dahua_session.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "core/control/control_text.h"
#include "core/control/control_transport.h"
#include "core/core_log.h"

namespace {
// A member of another type counts as absent.
std::optional<std::string> stringMember(const nlohmann::json& obj, const char* name) {
    auto it = obj.find(name);
    if (it == obj.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<int64_t> integerMember(const nlohmann::json& obj, const char* name) {
    auto it = obj.find(name);
    if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int64_t>();
}

// The session id as text: a string as it stands, a whole number in decimal.
void readSession(const nlohmann::json& doc, DahuaReply& reply) {
    // A string session is taken first; only then is a number looked for.
    reply.session = stringMember(doc, "session");
    if (reply.session) return;
    auto it = doc.find("session");
    if (it == doc.end()) return;
    // Unsigned is checked first, so values above the int64 range keep their value.
    if (it->is_number_unsigned()) {
        reply.session = std::to_string(it->get<uint64_t>());
    } else if (it->is_number_integer()) {
        reply.session = std::to_string(it->get<int64_t>());
    } else {
        // A boolean, float, object or null session leaves it unset.
        return;
    }
    // Remembered so the session goes back unquoted, in the same form.
    reply.session_is_number = true;
}
}  // namespace

DahuaSession newDahuaClient(std::string_view address, std::string_view username, std::string_view password) {
    DahuaSession s;
    s.address = address;
    s.username = username;
    s.password = password;
    return s;
}

void freeDahuaClient(DahuaSession& client) {
    client.address.clear();
    client.username.clear();
    client.password.clear();
    client.session.reset();
}

std::string dahuaRequestBody(std::string_view method, std::string_view params,
                             const std::optional<std::string>& session, uint32_t id, bool numeric_session) {
    std::string body = "{\"method\":\"";
    body += method;
    body += "\",\"params\":";
    body += params;
    // A numeric session is written bare; a string session is escaped and quoted.
    if (session && numeric_session) {
        body += ",\"session\":";
        body += *session;  // digits only: parseDahuaReply wrote them
    } else if (session) {
        body += ",\"session\":\"";
        body += jsonEscape(*session);
        body += '"';
    }
    // For example: {"method":"global.keepAlive","params":{...},"session":"abc","id":7}.
    body += ",\"id\":";
    body += std::to_string(id);
    body += '}';
    return body;
}

std::string dahuaChallengeParams(std::string_view username) {
    // The challenge carries an empty password; the secret goes only into the digest of the second
    // step.
    return "{\"userName\":\"" + jsonEscape(username) +
           "\",\"password\":\"\",\"clientType\":\"Web3.0\",\"loginType\":\"Direct\"}";
}

std::string dahuaAnswerParams(std::string_view username, std::string_view digest) {
    // The digest is uppercase hex and needs no escaping.
    return "{\"userName\":\"" + jsonEscape(username) + "\",\"password\":\"" + std::string(digest) +
           "\",\"clientType\":\"Web3.0\",\"loginType\":\"Direct\",\"authorityType\":\"Default\"}";
}

Result<DahuaReply> parseDahuaReply(std::string_view body) {
    // Parsing without exceptions: text that is not JSON comes back discarded and becomes
    // MalformedResponse.
    nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return CoreError::MalformedResponse;
    DahuaReply reply;
    auto result = doc.find("result");
    // Only a boolean true counts as success; a missing result or one of another type means
    // refused.
    reply.result = result != doc.end() && result->is_boolean() && result->get<bool>();
    readSession(doc, reply);
    auto error = doc.find("error");
    // The error code is read only from an error object with an integer code.
    if (error != doc.end() && error->is_object()) reply.error_code = integerMember(*error, "code");
    auto params = doc.find("params");
    if (params != doc.end() && params->is_object()) {
        reply.keep_alive_interval = integerMember(*params, "keepAliveInterval");
        reply.realm = stringMember(*params, "realm");
        reply.random = stringMember(*params, "random");
        reply.encryption = stringMember(*params, "encryption");
    }
    return reply;
}

std::string dahuaDigest(std::string_view a, std::string_view b, std::string_view c) {
    std::string text;
    text.reserve(a.size() + b.size() + c.size() + 2);
    text.append(a).append(":").append(b).append(":").append(c);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // MD5 of "a:b:c" as 32 uppercase hex digits; an empty string when the digest fails.
    if (EVP_Digest(text.data(), text.size(), md, &len, EVP_md5(), nullptr) != 1) return {};
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

Result<DahuaReply> dahuaCall(DahuaSession& client, std::string_view path, std::string_view method,
                             std::string_view params) {
    // The id rises with every call, failed ones included.
    uint32_t id = client.next_id++;
    std::string body = dahuaRequestBody(method, params, client.session, id, client.numeric_session);
    std::string url = client.address + std::string(path);
    // When client.stop is set and turns true, the POST ends early with ConnectStopped.
    auto reply = postJson(url, body, client.stop);
    if (!reply) {
        coreLog("[dahua] %s: request failed (%s)", url.c_str(), coreErrorName(reply.error()));
        return reply.error();
    }
    // A status other than 200 becomes RpcFailed, which sessionSurvives treats as a device that
    // still answers.
    if (reply->status != 200) {
        coreLog("[dahua] %s: unexpected HTTP status %u", url.c_str(), static_cast<unsigned>(reply->status));
        return CoreError::RpcFailed;
    }
    return parseDahuaReply(reply->body);
}

Status dahuaLogin(DahuaSession& client) {
    auto challenge = dahuaCall(client, "/RPC2_Login", "global.login", dahuaChallengeParams(client.username));
    if (!challenge) return challenge.error();
    // The realm, random and session are all required.
    if (!challenge->realm || !challenge->random || !challenge->session) return CoreError::MalformedResponse;
    // A missing encryption field is taken as the default scheme.
    if (challenge->encryption && *challenge->encryption != "Default") {
        coreLog("[dahua] %s: unsupported password encryption \"%s\"", client.address.c_str(),
                challenge->encryption->c_str());
        return CoreError::UnsupportedEncryption;
    }
    // ha1 = MD5("user:realm:password"), then digest = MD5("user:random:ha1"), both as hex.
    std::string ha1 = dahuaDigest(client.username, *challenge->realm, client.password);
    std::string digest = dahuaDigest(client.username, *challenge->random, ha1);
    // An empty digest means EVP_Digest failed.
    if (ha1.empty() || digest.empty()) return CoreError::OutOfMemory;
    // The answer must carry the challenge's session.
    client.session = *challenge->session;
    client.numeric_session = challenge->session_is_number;
    auto answer = dahuaCall(client, "/RPC2_Login", "global.login", dahuaAnswerParams(client.username, digest));
    if (!answer) return answer.error();
    // A rejected answer clears the session, so no later call carries it.
    if (!answer->result) {
        coreLog("[dahua] %s: login rejected", client.address.c_str());
        client.session.reset();
        return CoreError::LoginFailed;
    }
    // Some devices hand out the session for good only with the second answer.
    if (answer->session) {
        // The second answer's session, when present, replaces the challenge's.
        client.session = *answer->session;
        client.numeric_session = answer->session_is_number;
    }
    // 0 when the device gives no interval, which makes dahuaKeepAliveMs fall back to its default.
    client.keep_alive_interval_s = answer->keep_alive_interval.value_or(0);
    return {};
}

void dahuaLogout(DahuaSession& client) {
    // Sent with "null" params; transport errors are ignored, and only a refusal is logged.
    auto reply = dahuaCall(client, "/RPC2", "global.logout", "null");
    if (!reply) return;
    if (!reply->result) coreLog("[dahua] %s: logout failed", client.address.c_str());
}
