#pragma once
// Importing a devices file (or a whole configuration file): its Camera
// elements are found as the configuration reader finds them (comments
// skipped, entities decoded) and merged into the state record. A camera that
// matches a live one is rewritten from the file's attributes, with the import's
// own value rules (devices_import_attributes.h); any other camera is added into
// the folder "Imported".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/state_records.h"
#include "foundation/core_error.h"

// Larger files are not read.
inline constexpr std::size_t DEVICES_FILE_READ_LIMIT = 4u * 1024u * 1024u;
inline constexpr const char* IMPORTED_FOLDER_NAME = "Imported";

// One Camera start tag's attribute text, as it stands in the file.
struct ImportedCamera {
    std::string attributes;
};

// Reads a regular file of at most DEVICES_FILE_READ_LIMIT bytes; a folder, a
// FIFO, a device or a larger file fails.
Result<std::string> readDevicesFile(const std::string& path);

// Every Camera element with at least one attribute, in file order.
std::vector<ImportedCamera> scanDevices(std::string_view text);

// The cameras of the file at path, or the status text that ends the import
// (the file cannot be read, or it holds no Camera element).
struct DevicesFileRead {
    std::vector<ImportedCamera> cameras;
    std::string failure;  // empty when cameras were found
    CoreError error = CoreError::Unexpected;  // why the file could not be read
    bool unreadable = false;
};
DevicesFileRead readDevicesForImport(const std::string& path);

struct ImportCounts {
    int added = 0;
    int updated = 0;
    int skipped = 0;    // no host, an unusable host, no room, or no id to give
    int bad_hosts = 0;  // of skipped: host names no address can hold
};

// Merges the cameras into state, in file order. newId makes the ids of added
// cameras and of a new "Imported" folder (an empty id skips the camera).
ImportCounts mergeDevices(StateSnapshot& state, const std::vector<ImportedCamera>& cameras,
                          std::string (*newId)());

// Whether a host name can stand in an address: not empty, and without "/",
// "?", "#", "@", white space or control characters.
bool usableImportHost(std::string_view host);

// "Import: 2 added, 1 updated", then ", 3 skipped" when any were skipped and
// " (2 bad host names)" when some of those had an unusable host.
std::string importStatusText(const ImportCounts& counts);
inline constexpr const char* IMPORT_UNREADABLE_STATUS = "Import failed: cannot read the file";
inline constexpr const char* IMPORT_EMPTY_STATUS = "Import: no <Camera> elements found";
