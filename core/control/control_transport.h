#pragma once
// The one place where camera control meets the connection layer: a signed ONVIF
// operation to one service, and a JSON POST for the Dahua RPC2 interface.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core_error.h"
#include "foundation/onvif_endpoint.h"

// Sends one operation element, signed, and returns the answer body. Transport
// errors, faults and bad statuses were logged once by the request layer. A
// fault saying the request was not well-formed XML is InvalidCharacter, not
// SoapFault: sending it again with another token cannot help.
Result<std::string> onvifCall(const OnvifClient& target, std::string_view operation);
// True for the fault subcode "WellFormed" (any namespace prefix).
bool isWellFormedFault(std::string_view fault_code);

struct JsonHttpReply {
    uint16_t status = 0;
    std::string body;
};

// POSTs a JSON body ("application/json"); nothing is logged here. Ends early
// with ConnectStopped once *stop (when given) turns true.
Result<JsonHttpReply> postJson(const std::string& url, std::string_view body,
                               const std::atomic<bool>* stop = nullptr);
