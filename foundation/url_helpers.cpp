/*
 * Parses, builds and scrubs HTTP addresses as text. parseHttpUrl splits with splitHttpUrl, then
 * splitAuthority separates the host from a port checked by parseInteger. urlForLog removes user
 * information before masking password-like parameters after the authority. The host helpers add or
 * strip IPv6 brackets.
 */
#include "foundation/url_helpers.h"

#include "foundation/ascii_case.h"
#include "foundation/integer_text.h"

namespace {
// ':' and '@' are not in this set, so they get encoded and cannot read as separators of the user
// information.
bool isUserinfoSafe(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'':
        case '(': case ')': case '*': case '+': case ',': case ';': case '=': return true;
        default: return false;
    }
}

constexpr std::string_view SECRET_KEYS[] = {"password=", "passwd=", "pwd="};

// The length of a secret key ("password=" ...) standing at the start of text; 0 when none does.
std::size_t secretKeyAt(std::string_view text) {
    for (std::string_view key : SECRET_KEYS) {
        if (text.size() >= key.size() && equalsIgnoreCase(text.substr(0, key.size()), key)) return key.size();
    }
    return 0;
}

// Whether c ends a parameter value: in a path also '/' and '?', in the query only '&', ';' and '#'.
bool endsValue(char c, bool in_query) {
    if (c == '&' || c == ';' || c == '#') return true;
    return !in_query && (c == '/' || c == '?');
}

// Masks the values of secret keys in the path and query that begin at from.
std::string maskSecretValues(std::string_view url, std::size_t from) {
    std::string out(url.substr(0, from));
    bool in_query = false;
    std::size_t i = from;
    while (i < url.size()) {
        // From a '?' on, query rules hold, where '/' and '?' no longer end a value.
        if (url[i] == '?') in_query = true;
        // Nothing after '#' is scanned; the final append copies it unchanged.
        if (url[i] == '#') break;
        // Keys are matched at every position, not only after a separator: "/xpassword=1" is masked
        // too.
        const std::size_t key = secretKeyAt(url.substr(i));
        if (key == 0) {
            out += url[i++];
            continue;
        }
        out += url.substr(i, key);
        i += key;
        const std::size_t start = i;
        while (i < url.size() && !endsValue(url[i], in_query)) ++i;
        // An empty value stays empty: "pwd=&a" is kept as is, while "pwd=abc&a" becomes
        // "pwd=***&a".
        if (i > start) out += "***";
    }
    out += url.substr(i);
    return out;
}

// Where the authority of an address begins (after "://", or 0 without a scheme) and ends.
std::size_t authorityStart(std::string_view url) {
    const std::size_t sep = url.find("://");
    return sep == std::string_view::npos ? 0 : sep + 3;
}

std::size_t authorityEnd(std::string_view url, std::size_t start) {
    const std::size_t end = url.find_first_of("/?#", start);
    return end == std::string_view::npos ? url.size() : end;
}
}  // namespace

void percentEncodeUserinfo(std::string& out, std::string_view text) {
    // Each byte splits into its high and low nibble: a space (0x20) becomes "%20", '@' (0x40)
    // becomes "%40".
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : text) {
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
    std::size_t auth_start = authorityStart(url);
    // Here the authority ends only at '/', so a '?' or '#' before the first '/' is searched for
    // '@' as well.
    std::size_t auth_end = url.find('/', auth_start);
    if (auth_end == std::string_view::npos) auth_end = url.size();
    std::string_view authority = url.substr(auth_start, auth_end - auth_start);
    std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, auth_start));
    out += url.substr(auth_start + at + 1);
    return out;
}

std::string urlForLog(std::string_view url) {
    const std::string plain = urlWithoutUserinfo(url);
    return maskSecretValues(plain, authorityEnd(plain, authorityStart(plain)));
}

std::string urlHost(std::string_view host) {
    // Any ':' in an unbracketed host marks it as IPv6: "::1" becomes "[::1]".
    if (host.find(':') != std::string_view::npos && host.front() != '[') return "[" + std::string(host) + "]";
    return std::string(host);
}

std::string_view bareHost(std::string_view host) {
    // Only a leading '[' with a trailing ']' is stripped: "[]" gives an empty host, "[::1" is kept
    // as is.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

bool sameHost(std::string_view a, std::string_view b) { return equalsIgnoreCase(bareHost(a), bareHost(b)); }

std::string_view authorityHostPart(std::string_view host_port) {
    if (!host_port.empty() && host_port.front() == '[') {
        const std::size_t close = host_port.find(']');
        return close == std::string_view::npos ? host_port : host_port.substr(0, close + 1);
    }
    const std::size_t colon = host_port.rfind(':');
    return colon == std::string_view::npos ? host_port : host_port.substr(0, colon);
}

std::string httpServiceUrl(std::string_view host, uint16_t port, std::string_view path) {
    std::string url = "http://";
    url += urlHost(host);
    if (port != 80) {
        url += ':';
        url += std::to_string(port);
    }
    url += path;
    return url;
}

namespace {
std::optional<uint16_t> parsePort(std::string_view s) {
    // Decimal, unsigned and at most 65535, so the cast cannot truncate; empty port text is
    // refused.
    std::optional<ParsedInteger> v = parseInteger(s, IntegerRules{10, false, DigitSeparators::None, 65535});
    if (!v) return std::nullopt;
    return static_cast<uint16_t>(v->magnitude);
}

// Host and port of an authority into out; an IPv6 literal stands in brackets
// and the port, if any, follows the closing one.
Status splitAuthority(std::string_view authority, HttpUrl& out) {
    std::string_view host = authority;
    std::optional<std::string_view> port_text;
    // splitAuthority is reached only with a non-empty authority, which front() requires.
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return CoreError::InvalidUrl;
        // "[::1]:8080" gives host "::1" and port 8080; text after ']' must start with ':', so
        // "[::1]x" is refused.
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return CoreError::InvalidUrl;
        if (!after.empty()) port_text = after.substr(1);
    } else if (std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port_text = authority.substr(colon + 1);
    }
    if (port_text) {
        std::optional<uint16_t> port = parsePort(*port_text);
        if (!port) return CoreError::InvalidUrl;
        out.port = *port;
    }
    if (host.empty()) return CoreError::InvalidUrl;
    out.host = std::string(host);
    return {};
}
}  // namespace

std::optional<HttpUrlSplit> splitHttpUrl(std::string_view url) {
    constexpr std::string_view scheme = "http://";
    // substr clamps to the text, so a text shorter than the scheme simply compares unequal.
    if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
    std::string_view rest = url.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    HttpUrlSplit out;
    out.authority = rest.substr(0, slash);
    out.path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    return out;
}

Result<HttpUrl> parseHttpUrl(std::string_view url) {
    std::optional<HttpUrlSplit> split = splitHttpUrl(url);
    if (!split) return CoreError::UnsupportedScheme;
    HttpUrl out;
    out.path = std::string(split->path);
    if (split->authority.empty()) return CoreError::InvalidUrl;
    if (Status s = splitAuthority(split->authority, out); !s) return s.error();
    return out;
}
