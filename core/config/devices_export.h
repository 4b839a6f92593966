#pragma once
// The devices file: the live cameras of the state record as Camera elements
// under the configuration file's root element, nothing else (no folders, no
// settings). Values are written as the configuration writer writes them, so
// the configuration reader and the devices import read them back unchanged.

#include <string>

#include "boundary/state_records.h"
#include "foundation/core_error.h"

struct DevicesText {
    std::string text;
    int count = 0;  // cameras written
};

// The whole file text: the live cameras (deleted ones left out) in index
// order, without their folders.
DevicesText devicesFileText(const StateSnapshot& state);

// Writes text to path through a temporary file (mode 0600) in path's folder,
// checking every write and the close, then renames it over path. A failure
// leaves no partial file (and an existing file unchanged).
Status writeDevicesFile(const std::string& path, const std::string& text);

// "Exported 2 devices", "Exported 1 device".
std::string exportedStatusText(int count);
inline constexpr const char* EXPORT_FAILED_STATUS = "Export failed: cannot write the file";
