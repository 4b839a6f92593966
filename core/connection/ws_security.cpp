/*
 * Builds the WS-Security UsernameToken header. The Created text is UTC time from local seconds
 * plus the camera's clock offset, formatted through a proleptic Gregorian civil-date conversion.
 * The password digest is Base64(SHA-1(nonce + created + password)), computed with OpenSSL EVP.
 * wsseSecurityHeader computes the digest itself from the raw nonce bytes and sends those same
 * bytes Base64-encoded in <Nonce>, so one nonce and one created text must be used for both.
 */
#include "core/connection/ws_security.h"

#include <cstdio>
#include <openssl/evp.h>

#include "core/xml/xml_escape.h"

namespace {

constexpr std::string_view WSSE_NS =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr std::string_view PASSWORD_DIGEST_TYPE =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
constexpr std::string_view NONCE_ENCODING =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";
constexpr std::string_view WSU_NS =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";

// Plain / truncates toward zero; this rounds toward negative infinity instead: floorDiv(-1, 4)
// starts at q = 0, sees a nonzero remainder with differing signs, and gives -1.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Takes the sign of b: floorMod(-1, 4) = -1 - (-1 * 4) = 3.
int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// Inverse of daysFromCivil for days >= 0.
void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Year within the 400-year era (0..399); the divisions take out the leap days so day 365 of a
    // four-year block stays in its year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

}  // namespace

std::string base64Encode(const uint8_t* data, std::size_t len) {
    // EVP_EncodeBlock writes 4 characters per started 3-byte group plus a terminating NUL, hence
    // the +1; the resize drops the NUL. For 16 bytes: 25 allocated, 24 kept.
    std::string out(4 * ((len + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(len));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

std::string sha1Of(std::string_view a, std::string_view b, std::string_view c) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int md_len = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The chain stops at the first failed step, and the context is freed either way; on any
    // failure the result is empty, and the digest then becomes the Base64 of nothing.
    bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) == 1 &&
              EVP_DigestUpdate(ctx, a.data(), a.size()) == 1 && EVP_DigestUpdate(ctx, b.data(), b.size()) == 1 &&
              EVP_DigestUpdate(ctx, c.data(), c.size()) == 1 && EVP_DigestFinal_ex(ctx, md, &md_len) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    return std::string(reinterpret_cast<const char*>(md), md_len);
}

int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Counting years from March puts a leap day at the end of its year.
    if (month < 3) year -= 1;
    const int64_t era = floorDiv(year, 400);
    const int64_t year_of_era = year - era * 400;
    const int64_t month_index = floorMod(month + 9, 12);
    // Days from 1 March; January has month_index 10, so (153 * 10 + 2) / 5 = 306.
    const int64_t day_of_year = floorDiv(153 * month_index + 2, 5) + day - 1;
    const int64_t day_of_era = year_of_era * 365 + floorDiv(year_of_era, 4) - floorDiv(year_of_era, 100) + day_of_year;
    // 146097 = 400 * 365 + 97 days per era. Traced for 1970-01-01: year 1969, era 4, year_of_era
    // 369, day_of_year 306, day_of_era 135080, 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + day_of_era - 719468;
}

std::string formatUtcTimestamp(int64_t seconds) {
    // Negative input yields "1970-01-01T00:00:00Z".
    if (seconds < 0) seconds = 0;
    int64_t y, m, d;
    // seconds is non-negative here, so truncating / and % agree with floor division.
    civilFromDays(seconds / 86400, y, m, d);
    const int64_t rem = seconds % 86400;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(rem / 3600),
                  static_cast<long long>(rem % 3600 / 60), static_cast<long long>(rem % 60));
    return buf;
}

std::string wsseCreated(int64_t now_s, int64_t clock_offset_s) {
    // The offset may be negative; a sum at or below zero gives the epoch.
    int64_t t = now_s + clock_offset_s;
    return formatUtcTimestamp(t <= 0 ? 0 : t);
}

std::string wssePasswordDigest(std::string_view nonce, std::string_view created, std::string_view password) {
    const std::string digest = sha1Of(nonce, created, password);
    return base64Encode(reinterpret_cast<const uint8_t*>(digest.data()), digest.size());
}

std::string wsseSecurityHeader(std::string_view username, std::string_view password, std::string_view nonce,
                               std::string_view created) {
    std::string h;
    h.reserve(900);
    h += "<Security xmlns=\"";
    h += WSSE_NS;
    h += "\"><UsernameToken><Username>";
    appendXmlEscaped(h, username);
    h += "</Username><Password Type=\"";
    h += PASSWORD_DIGEST_TYPE;
    h += "\">";
    h += wssePasswordDigest(nonce, created, password);
    h += "</Password><Nonce EncodingType=\"";
    h += NONCE_ENCODING;
    h += "\">";
    // The raw nonce bytes were hashed above; the element carries their Base64 form.
    h += base64Encode(reinterpret_cast<const uint8_t*>(nonce.data()), nonce.size());
    h += "</Nonce><Created xmlns=\"";
    h += WSU_NS;
    h += "\">";
    // Inserted unescaped and byte for byte as hashed; the digest only matches if both are the same
    // text.
    h += created;
    h += "</Created></UsernameToken></Security>";
    return h;
}
