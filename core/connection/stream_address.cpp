/*
 * Builds the device service URL and turns an advertised stream address into a loggable form and a
 * credentialed URL. fixStreamHost runs first: it splits the address at "://", takes the authority
 * up to the next '/', and drops everything up to the last '@'. It then puts the port and path back
 * around either the advertised host or the configured one. streamAddressFor accepts only rtsp and
 * rtsps, compared case-insensitively, and writes the lowercase scheme into both results.
 */
#include "core/connection/stream_address.h"

#include <algorithm>

#include "foundation/ascii_case.h"
#include "foundation/url_helpers.h"

std::string deviceServiceUrl(std::string_view host, uint16_t onvif_port) {
    return httpServiceUrl(host, onvif_port, "/onvif/device_service");
}

HostFixup fixStreamHost(std::string_view advertised, std::string_view configured_host) {
    HostFixup out;
    const std::size_t sep = advertised.find("://");
    // Without "://" the address is kept exactly as given and has_scheme stays false, which makes
    // streamAddressFor refuse it.
    if (sep == std::string_view::npos) {
        out.address = std::string(advertised);
        return out;
    }
    out.has_scheme = true;
    const std::size_t auth_start = sep + 3;
    std::size_t auth_end = advertised.find('/', auth_start);
    if (auth_end == std::string_view::npos) auth_end = advertised.size();
    std::string_view host_port = advertised.substr(auth_start, auth_end - auth_start);
    // User information ends at the last '@' (a password may hold an unencoded '@').
    if (std::size_t at = host_port.rfind('@'); at != std::string_view::npos) host_port.remove_prefix(at + 1);
    const std::string_view host = authorityHostPart(host_port);
    const std::string_view port_part = host_port.substr(host.size());
    const std::string_view rest = advertised.substr(auth_end);

    out.address = std::string(advertised.substr(0, auth_start));
    if (sameHost(host, configured_host)) {
        out.address += host;
    } else {
        out.address += urlHost(configured_host);
        out.host_replaced = true;
    }
    out.address += port_part;
    out.address += rest;
    return out;
}

Result<StreamAddress> streamAddressFor(const HostFixup& fixed, std::string_view username, std::string_view password,
                                       std::string* scheme) {
    if (scheme) scheme->clear();
    if (!fixed.has_scheme) return CoreError::NoStreamUri;
    const std::size_t sep = fixed.address.find("://");
    const std::string name = lowerAsciiCopy(std::string_view(fixed.address).substr(0, sep));
    if (name != "rtsp" && name != "rtsps") {
        // The reported scheme is cut to at most 32 characters.
        if (scheme) *scheme = fixed.address.substr(0, std::min<std::size_t>(sep, 32));
        return CoreError::NoStreamUri;
    }
    const std::string_view after = std::string_view(fixed.address).substr(sep + 3);
    StreamAddress out;
    out.address = urlForLog(name + "://" + std::string(after));
    out.url = name + "://";
    // Credentials are added only to url, percent-encoded, and never appear in the logged address.
    percentEncodeUserinfo(out.url, username);
    out.url += ':';
    percentEncodeUserinfo(out.url, password);
    out.url += '@';
    out.url += after;
    return out;
}
