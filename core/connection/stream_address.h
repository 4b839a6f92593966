#pragma once
// From the stream address a camera advertises to the URL the stream engine
// opens. The advertised address is outside input: its host is replaced by the
// configured one, user information it carries is always dropped, and only
// rtsp:// and rtsps:// addresses are accepted.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core_error.h"

// "http://" + host (IPv6 literals bracketed) (+ ":" + port unless 80) + "/onvif/device_service".
std::string deviceServiceUrl(std::string_view host, uint16_t onvif_port);

struct HostFixup {
    std::string address;      // the advertised address with our host, without user information
    bool host_replaced = false;
    bool has_scheme = false;  // "://" was found
};

// Host fix-up; user information is dropped in every case.
HostFixup fixStreamHost(std::string_view advertised, std::string_view configured_host);

struct StreamAddress {
    std::string address;  // without credentials, secret parameters masked: the only form that is logged
    std::string url;      // with percent-encoded credentials: only for the stream engine
};

// The stream address for a fixed-up address. NoStreamUri when the scheme is
// not rtsp or rtsps (*scheme then names what was found, "" without "://").
Result<StreamAddress> streamAddressFor(const HostFixup& fixed, std::string_view username, std::string_view password,
                                       std::string* scheme);
