#pragma once
// Small helpers for the addresses the core builds and the ones cameras hand
// us: hosts in authorities (IPv6 literals in brackets), service addresses,
// user information, and the form of an address that may be logged.

#include <cstdint>
#include <string>
#include <string_view>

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
