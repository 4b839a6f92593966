#pragma once
// The program's one URL module: parsing "http://" addresses, building service
// addresses, hosts in authorities (IPv6 literals in brackets), user
// information, and the form of an address that may be logged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/core_error.h"

// The parts of an "http://" address.
struct HttpUrl {
    std::string host;  // an IPv6 literal without its brackets
    uint16_t port = 80;
    std::string path;  // from the first '/' on, query included; "/" when absent
};

// UnsupportedScheme unless the text begins with exactly "http://";
// InvalidUrl for an empty authority or host, or a bad port. An IPv6 host
// stands in brackets ("http://[::1]:8080/").
Result<HttpUrl> parseHttpUrl(std::string_view url);

// An "http://" address split, unchecked, into its authority (up to the first
// '/') and its path ("/" when absent); nullopt for any other scheme.
struct HttpUrlSplit {
    std::string_view authority;
    std::string_view path;
};
std::optional<HttpUrlSplit> splitHttpUrl(std::string_view url);

// Appends text to a URL being built: ASCII letters, digits and - . _ ~ ! $ & '
// ( ) * + , ; = are copied, every other byte becomes "%" + two upper-case hex digits.
void percentEncodeUserinfo(std::string& out, std::string_view text);

// The address with any user information ("user:password@") of its authority
// removed.
std::string urlWithoutUserinfo(std::string_view url);

// The form of an address that may reach a log line or a status text: without
// user information, and with the values of password-like path and query
// parameters ("password=", "passwd=", "pwd=", any case) shown as "***".
std::string urlForLog(std::string_view url);

// A configured host as it stands in an authority: an IPv6 literal ("::1")
// gets brackets ("[::1]"); a bracketed literal or any other host is kept.
std::string urlHost(std::string_view host);

// The host without the brackets of an IPv6 literal.
std::string_view bareHost(std::string_view host);

// Whether two hosts are the same: ASCII case and IPv6 brackets ignored.
bool sameHost(std::string_view a, std::string_view b);

// The host at the start of an authority's host and port ("[::1]:80" gives
// "[::1]", "cam:80" gives "cam"), brackets kept.
std::string_view authorityHostPart(std::string_view host_port);

// "http://" + urlHost(host) (+ ":" + port unless it is 80) + path.
std::string httpServiceUrl(std::string_view host, uint16_t port, std::string_view path);
