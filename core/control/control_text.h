#pragma once
// Small, locale-free text pieces shared by the control requests: plain numbers,
// fixed decimals, ONVIF durations, JSON escaping, and the unsigned number rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Shortest text that reads back as the same float, never with an exponent
// (1 -> "1", 0.5 -> "0.5", 1e-4 -> "0.0001", -0.0 -> "-0"). A value that is not
// finite is written as 0.
std::string plainNumber(float value);
// value rounded to exactly `decimals` decimals ("0.30"); not finite -> 0.
std::string fixedDecimals(double value, int decimals);
// "<tptz:Timeout>PT2S</tptz:Timeout>", "<tptz:Timeout>PT0.300S</tptz:Timeout>".
std::string timeoutElement(uint32_t ms);
// The inside of a JSON string: quote, backslash and control bytes escaped.
std::string jsonEscape(std::string_view text);
// An unsigned 32-bit decimal with an optional sign and "_" between digits;
// after "-" only zeros are allowed (value 0). nullopt when it is not a number.
std::optional<uint32_t> parseNumberRule(std::string_view text);
// Text for a SOAP body that XML 1.0 can carry. User text (escape = true): & < >
// " ' as entities, tab, line feed and carriage return as character references,
// every other control byte dropped. Text already in XML form, such as a token
// as the camera wrote it (escape = false): only the control bytes XML 1.0
// forbids are dropped.
std::string soapText(std::string_view text, bool escape);
// "true" / "false".
inline const char* boolWord(bool b) { return b ? "true" : "false"; }
