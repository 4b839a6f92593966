#pragma once
// Loading the configuration at start-up: read the file (writing the default
// file first when there is none), parse it and give missing ids. A file that
// cannot be loaded is never lost: it is copied to path + ".bad" before
// anything is written, and the built-in defaults are used. The same copy is
// made of a file that can be read only in part (not well-formed XML, more
// cameras, folders or layouts than the program holds, values longer than
// their fields); the run starts with what could be read and writes nothing
// until the next save. Without a copy, the run never saves.

#include <string>

#include "core/config/config_document.h"

// The configuration file is read whole; a longer file fails with StreamTooLong.
inline constexpr std::size_t CONFIG_READ_LIMIT = 4u * 1024u * 1024u;

// The longest path the state record's config_path field holds.
inline constexpr std::size_t CONFIG_PATH_MAX_BYTES = 1023;

struct LoadedConfig {
    ConfigDocument document;
    // False when this run must not write the configuration: the path does not
    // fit the state record, or a file that failed to load could not be copied aside.
    bool savable = true;
    // True when the file could be read only in part (it was copied aside).
    bool partial = false;
};

LoadedConfig loadConfiguration(const std::string& path);
