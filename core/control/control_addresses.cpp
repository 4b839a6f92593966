#include "core/control/control_addresses.h"

#include "core/connection/url_helpers.h"

std::string cameraServiceUrl(std::string_view host, uint16_t port, std::string_view path) {
    return httpServiceUrl(host, port, path);
}

std::string ptzServiceUrl(std::string_view host, uint16_t port) {
    return cameraServiceUrl(host, port, "/onvif/ptz_service");
}

namespace {
// The host of an "http://" address (without port), or nullopt-like empty.
bool splitHttpUrl(std::string_view url, std::string_view* authority, std::string_view* path) {
    constexpr std::string_view scheme = "http://";
    if (url.substr(0, scheme.size()) != scheme) return false;
    std::string_view rest = url.substr(scheme.size());
    size_t slash = rest.find('/');
    *authority = rest.substr(0, slash);
    *path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    return true;
}

}  // namespace

std::string pinServiceHost(std::string_view reported, std::string_view host, uint16_t port,
                           std::string_view fallback_path) {
    std::string_view authority, path;
    if (!splitHttpUrl(reported, &authority, &path)) {
        // Not plain http: kept as it is, so the request layer names the scheme.
        if (reported.empty()) return cameraServiceUrl(host, port, fallback_path);
        return std::string(reported);
    }
    std::string_view reported_host = authorityHostPart(authority);
    if (sameHost(reported_host, host)) return std::string(reported);
    // Only the host is replaced: the port and path stay as reported.
    std::string url = "http://";
    url += urlHost(host);
    url += authority.substr(reported_host.size());
    url += path;
    return url;
}
