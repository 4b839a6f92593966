#pragma once
// Start at sign-in: the per-user XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/halvorine-vivuvoz.desktop" ($XDG_CONFIG_HOME
// when absolute, else $HOME/.config). This layer names the file and makes
// its text; the caller writes it with the program's safe file write.

#include <string>
#include <string_view>

#include "foundation/core_error.h"

inline constexpr const char* AUTOSTART_FILE_NAME = "halvorine-vivuvoz.desktop";

// Fails (FileNotFound) when neither an absolute XDG_CONFIG_HOME nor HOME is set.
Result<std::string> autostartEntryPath();

// The Exec= value that runs program: one argument, in double quotes, with
// '"', '`', '$' and '\' escaped by a backslash and '%' doubled, then written
// with the escapes of a Desktop Entry string value ('\' as "\\", line feed,
// tab and carriage return as "\n", "\t", "\r"). Any path reads back whole.
std::string desktopExecValue(std::string_view program);

// The whole entry file for program.
std::string autostartEntryText(std::string_view program);

// Whether the entry is there (a regular file).
bool autostartEntryExists();

// Removes the entry; a missing one is no error.
Status removeAutostartEntry();
