#include "core/control/control_addresses.h"

#include "foundation/url_helpers.h"

std::string cameraServiceUrl(std::string_view host, uint16_t port, std::string_view path) {
    return httpServiceUrl(host, port, path);
}

std::string ptzServiceUrl(std::string_view host, uint16_t port) {
    return cameraServiceUrl(host, port, "/onvif/ptz_service");
}

std::string pinServiceHost(std::string_view reported, std::string_view host, uint16_t port,
                           std::string_view fallback_path) {
    std::optional<HttpUrlSplit> split = splitHttpUrl(reported);
    if (!split) {
        // Not plain http: kept as it is, so the request layer names the scheme.
        if (reported.empty()) return cameraServiceUrl(host, port, fallback_path);
        return std::string(reported);
    }
    const std::string_view authority = split->authority;
    std::string_view reported_host = authorityHostPart(authority);
    if (sameHost(reported_host, host)) return std::string(reported);
    // Only the host is replaced: the port and path stay as reported.
    std::string url = "http://";
    url += urlHost(host);
    url += authority.substr(reported_host.size());
    url += split->path;
    return url;
}
