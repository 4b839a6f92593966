#pragma once
// SOAP 1.2 requests to one ONVIF service of a camera: envelopes, WS-Security
// signing with the camera's clock offset, fault and status handling (each
// failure logged once as an "[onvif] " line), and the camera clock request.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core_error.h"
#include "foundation/onvif_endpoint.h"

constexpr std::string_view SOAP_CONTENT_TYPE = "application/soap+xml; charset=utf-8";
constexpr std::string_view SOAP_ENVELOPE_HEAD =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">";
constexpr std::string_view SOAP_ENVELOPE_CLOSE = "</s:Envelope>";
constexpr std::string_view GET_SYSTEM_DATE_AND_TIME_ENVELOPE =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<s:Header/><s:Body><tds:GetSystemDateAndTime xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/>"
    "</s:Body></s:Envelope>";

// Sends a complete envelope unsigned; the answer body or an error. A fault is
// NotAuthorized when one of its codes is NotAuthorized (wrong user or password),
// else SoapFault.
Result<std::string> soapRequest(const OnvifClient& client, std::string_view envelope);
// Signs and sends a complete body element ("<s:Body>...</s:Body>").
Result<std::string> soapRequestSigned(const OnvifClient& client, std::string_view body_element);
// Wraps an operation element into a body and sends it signed.
Result<std::string> soapBodyRequest(const OnvifClient& client, std::string_view operation_element);

// The signed envelope around a body element, for a given nonce and Created.
std::string buildSignedEnvelope(const OnvifClient& client, std::string_view body_element, std::string_view nonce,
                                std::string_view created);

// Camera UTC minus local UTC in seconds; 0 when the clock cannot be read.
int64_t readCameraClock(const OnvifClient& client);
// The offset of a camera clock that read camera_s (whole seconds, so the
// middle of that second is its best guess) during a request sent and answered
// at these local wall-clock milliseconds: measured against the request's
// midpoint and rounded, so a camera without skew gives 0.
int64_t cameraClockOffset(int64_t camera_s, int64_t sent_ms, int64_t received_ms);
// The camera's UTC seconds from a GetSystemDateAndTime answer; false when unreadable.
bool cameraClockFromAnswer(std::string_view body, int64_t& camera_s);

// Whole seconds since 1970 of the system's wall clock.
int64_t wallClockSeconds();
