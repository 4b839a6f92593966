// The services the GUI calls directly: the devices file, the log exporter and
// the folder list. Each turns the core's results into the plain records of
// the boundary.
#include <new>
#include <string>
#include <vector>

#include "boundary/core_services.h"
#include "core/config/devices_export.h"
#include "core/config/devices_import.h"
#include "core/config/state_folders.h"
#include "core/telemetry/telemetry_exporter.h"
#include "foundation/fixed_text.h"
#include "platform/random.h"

// Carries the cameras read from a devices file from core_devices_import_read to
// core_devices_import_merge; the caller owns it until core_devices_import_free.
struct DevicesImport {
    std::vector<ImportedCamera> cameras;
};

namespace {
// Resets the whole record first, so no field from an earlier call survives into this result.
void fillResult(DevicesResult* result, bool failed, int changed, const std::string& status) {
    *result = DevicesResult{};
    result->failed = failed ? 1 : 0;
    result->changed = changed;
    copyToFixed(result->status, status);
}

// A file error always reports zero changes, with file_error set and the core's error code beside
// the status text.
void fillFileError(DevicesResult* result, const std::string& status, CoreError error) {
    fillResult(result, true, 0, status);
    result->file_error = 1;
    result->error = static_cast<int32_t>(error);
}
}  // namespace

extern "C" {

void core_devices_export(const StateSnapshot* state, const char* path, DevicesResult* result) {
    const DevicesText text = devicesFileText(*state);
    Status written = writeDevicesFile(path, text.text);
    if (!written) return fillFileError(result, EXPORT_FAILED_STATUS, written.error());
    fillResult(result, false, text.count, exportedStatusText(text.count));
}

DevicesImport* core_devices_import_read(const char* path, DevicesResult* result) {
    DevicesFileRead read = readDevicesForImport(path);
    // A non-empty failure text means the read failed; only an unreadable file counts as a file
    // error, while a rejected content reports just its status.
    if (!read.failure.empty()) {
        if (read.unreadable) fillFileError(result, read.failure, read.error);
        else fillResult(result, true, 0, read.failure);
        return nullptr;
    }
    // Allocation failure is reported as an out-of-memory file error and returns null, so the
    // caller must not merge or free a result it did not get.
    DevicesImport* import = new (std::nothrow) DevicesImport{std::move(read.cameras)};
    if (!import) fillFileError(result, IMPORT_UNREADABLE_STATUS, CoreError::OutOfMemory);
    else fillResult(result, false, 0, "");
    return import;
}

void core_devices_import_merge(const DevicesImport* import, StateSnapshot* state, DevicesResult* result) {
    // Changed counts added plus updated cameras; a new camera gets its id from newGuidString.
    const ImportCounts counts = mergeDevices(*state, import->cameras, newGuidString);
    fillResult(result, false, counts.added + counts.updated, importStatusText(counts));
}

void core_devices_import_free(DevicesImport* import) { delete import; }

int32_t core_telemetry_restart(int32_t enabled, const char* url) {
    stopTelemetry();
    // Telemetry is always stopped first, so a disabled setting, a null URL or an empty URL leaves
    // it off and returns 0.
    if (!enabled || !url || !*url) return 0;
    return startTelemetry(url) ? 1 : 0;
}

void core_telemetry_stop(void) { stopTelemetry(); }

void core_telemetry_line(const char* line) { enqueueTelemetry(line); }

int32_t core_folder_count(const StateSnapshot* state) { return stateFolderCount(*state); }

int32_t core_folder_add(StateSnapshot* state, const char* id, const char* name) {
    return addFolder(*state, id, name) ? 1 : 0;
}

}  // extern "C"
