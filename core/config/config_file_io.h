#pragma once
// Whole-file reads and safe whole-file writes of the configuration folder.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/core_error.h"

// The configuration file is read whole; a longer file fails with StreamTooLong.
inline constexpr std::size_t CONFIG_READ_LIMIT = 4u * 1024u * 1024u;

Result<std::string> readFileUpTo(const std::string& path, std::size_t limit);

// Writes bytes to a new file in path's folder (mode 0600), flushes it to disk
// and renames it over path, so path holds either the old or the new content.
// The folder is created (mode 0700) when missing.
Status writeFileSafely(const std::string& path, std::string_view bytes);

// Copies the file at from to to the same safe way (to is replaced whole).
Status copyFileSafely(const std::string& from, const std::string& to);
