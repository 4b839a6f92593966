#include "core/control/control_transport.h"

// Placeholder until the HTTP client and the SOAP layer are in place.
Result<std::string> onvifCall(const OnvifTarget&, std::string_view) { return CoreError::Unexpected; }
Result<JsonHttpReply> postJson(const std::string&, std::string_view) { return CoreError::Unexpected; }
