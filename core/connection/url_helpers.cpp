/*
 * Percent-encodes text into a URL under construction and strips the user information from an
 * address. The encoder keeps letters, digits and the punctuation listed in isUserinfoSafe, and
 * turns every other byte into "%XX". The stripper treats the span between "://" (or the start) and
 * the next '/' as the authority, and drops everything in it up to its last '@'.
 */
#include "core/connection/url_helpers.h"

namespace {
bool isUserinfoSafe(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'':
        case '(': case ')': case '*': case '+': case ',': case ';': case '=': return true;
        default: return false;
    }
}
}  // namespace

void percentEncodeUserinfo(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : text) {
        // Unsigned, so bytes from 0x80 upward split into two nibbles, e.g. 0xC3 gives "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (isUserinfoSafe(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
}

std::string urlWithoutUserinfo(std::string_view url) {
    std::size_t sep = url.find("://");
    // Without "://" the authority is taken to start at the first byte.
    std::size_t auth_start = sep == std::string_view::npos ? 0 : sep + 3;
    std::size_t auth_end = url.find('/', auth_start);
    if (auth_end == std::string_view::npos) auth_end = url.size();
    std::string_view authority = url.substr(auth_start, auth_end - auth_start);
    std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, auth_start));
    out += url.substr(auth_start + at + 1);
    return out;
}
