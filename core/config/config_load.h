#pragma once
// Loading the configuration at start-up: read the file (writing the default
// file first when there is none), parse it and give missing ids. A file that
// cannot be loaded is never lost: it is copied aside before anything is
// written, and the built-in defaults are used.

#include <string>

#include "core/config/config_document.h"

// The longest path the state record's config_path field holds.
inline constexpr std::size_t CONFIG_PATH_MAX_BYTES = 1023;

struct LoadedConfig {
    ConfigDocument document;
    // False when this run must not write the configuration: the path does not
    // fit the state record, or a file that failed to load could not be copied aside.
    bool savable = true;
};

LoadedConfig loadConfiguration(const std::string& path);
