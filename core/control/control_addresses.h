#pragma once
// Service addresses of a camera's control interfaces.
#include <cstdint>
#include <string>
#include <string_view>

// "http://" host (IPv6 literals bracketed) [":" port when it is not 80] + path.
std::string cameraServiceUrl(std::string_view host, uint16_t port, std::string_view path);
// "http://" host [":" port] "/onvif/ptz_service"
std::string ptzServiceUrl(std::string_view host, uint16_t port);
// A service address the camera reported is used only when its host is the
// configured host; otherwise the configured host (and port) take its place.
std::string pinServiceHost(std::string_view reported, std::string_view host, uint16_t port,
                           std::string_view fallback_path);
