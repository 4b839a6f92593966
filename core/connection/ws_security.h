#pragma once
// The WS-Security UsernameToken (password digest) that signs ONVIF requests,
// and the small pieces it is built from.

#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t WSSE_NONCE_BYTES = 16;

// Standard Base64 (with '+' and '/', padded).
std::string base64Encode(const uint8_t* data, std::size_t len);
// The 20-byte SHA-1 of the concatenated parts.
std::string sha1Of(std::string_view a, std::string_view b, std::string_view c);

// Signed day count since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day);
// UTC "YYYY-MM-DDThh:mm:ssZ" of whole seconds since 1970 (negative counts as 0).
std::string formatUtcTimestamp(int64_t seconds);
// The Created text for a local time now_s corrected by the camera's clock offset.
std::string wsseCreated(int64_t now_s, int64_t clock_offset_s);

// Base64(SHA-1(nonce + created + password)).
std::string wssePasswordDigest(std::string_view nonce, std::string_view created, std::string_view password);

// The whole <Security> header element for these values.
std::string wsseSecurityHeader(std::string_view username, std::string_view password, std::string_view nonce,
                               std::string_view created);
