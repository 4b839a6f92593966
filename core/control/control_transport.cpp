/*
 * Bridges camera control to the connection layer. onvifCall works on a copy of the const target so
 * it can point fault_code at a local string for the fault subcode, and turns a WellFormed fault
 * into InvalidCharacter. postJson reduces an HTTP reply to its status and body.
 */
#include "core/control/control_transport.h"

#include "core/connection/http_client.h"
#include "core/connection/soap_client.h"
#include "core/xml/xml_scanner.h"

Result<std::string> onvifCall(const OnvifClient& target, std::string_view operation) {
    OnvifClient client = target;
    std::string fault;
    client.fault_code = &fault;
    Result<std::string> body = soapBodyRequest(client, operation);
    if (!body && body.error() == CoreError::SoapFault && isWellFormedFault(fault)) return CoreError::InvalidCharacter;
    return body;
}

bool isWellFormedFault(std::string_view code) {
    return xmlLocalName(code) == "WellFormed";
}

Result<JsonHttpReply> postJson(const std::string& url, std::string_view body, const std::atomic<bool>* stop) {
    HttpResponse r = httpPost(url, "application/json", body, stop);
    if (r.error) return *r.error;
    return JsonHttpReply{r.status, std::move(r.body)};
}
