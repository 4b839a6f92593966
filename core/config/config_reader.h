#pragma once
// Reads the configuration file's text into a ConfigDocument. Malformed XML is
// never an error: what cannot be found is absent and values keep their defaults.

#include <string_view>

#include "core/config/config_document.h"
#include "foundation/core_error.h"

inline constexpr std::size_t CONFIG_MAX_CAMERAS = 128;
inline constexpr std::size_t CONFIG_MAX_FOLDERS = 32;
inline constexpr std::size_t CONFIG_MAX_LAYOUTS = 64;
inline constexpr uint64_t CONFIG_MAX_GRID_SQUARES = 128;

// What the file holds beyond the limits above: elements that are not read.
struct ConfigSurplus {
    std::size_t cameras = 0;
    std::size_t folders = 0;
    std::size_t layouts = 0;  // layouts with a valid grid after the 64th kept one
    bool any() const { return cameras + folders + layouts > 0; }
};

// Fails only with OutOfMemory. surplus, when given, receives the counts of
// elements left out because of the limits.
Result<ConfigDocument> parseConfig(std::string_view text, ConfigSurplus* surplus = nullptr);

// The Camera entry of one start tag's attributes (also used for device lists).
ConfigCamera readCameraAttributes(std::string_view attributes);
