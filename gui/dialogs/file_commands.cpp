// The File menu's Options, Import Devices and Export Devices commands.
#include "gui/dialogs/file_commands.h"

#include <memory>
#include <utility>

#include <wx/filedlg.h>
#include <wx/frame.h>

#include "boundary/core_services.h"
#include "foundation/core_error.h"
#include "gui/bridge_state.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/dialogs/options_dialog.h"
#include "gui/keeping/keeping.h"

namespace {
std::string utf8(const wxString& s) { return s.utf8_string(); }
}  // namespace

FileCommands::FileCommands(wxFrame& window, Keeping& keeping, std::function<void()> camerasChanged)
    : window(window), keeping(keeping), camerasChanged(std::move(camerasChanged)) {}

// The same status goes to the second status-bar field and to a toast that carries the path.
void FileCommands::reportDevicesResult(const std::string& status, const std::string& path) {
    const wxString text = wxString::FromUTF8(status);
    window.SetStatusText(text, 1);
    keeping.showToast(text, wxString::FromUTF8(path), path);
}

void FileCommands::showOptions() {
    OptionsDialog dialog(&window);
    // Only OK tells the core that the settings changed; a cancelled dialog tells it nothing.
    if (dialog.ShowModal() != wxID_OK) return;
    CoreLink::settingsChanged();
}

void FileCommands::exportDevices() {
    wxFileDialog dialog(&window, "Export Devices", "", HV_DEVICES_FILE_DEFAULT_NAME, "XML files (*.xml)|*.xml",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string path = utf8(dialog.GetPath());
    // A copy, so that the file is written without the state lock held.
    const auto state = std::make_unique<StateSnapshot>();
    readState([&](const StateSnapshot& s) { *state = s; });
    DevicesResult result;
    // The export reads only the copy, so edits made meanwhile do not change what is written.
    core_devices_export(state.get(), path.c_str(), &result);
    const std::string status = result.status;
    // Both outcomes show result.status to the user; only a failure logs the core's error name.
    if (result.failed) {
        guiLog("[gui] export devices: write failed: %s (%s)\n", path.c_str(),
               coreErrorName(static_cast<CoreError>(result.error)));
        reportDevicesResult(status, path);
        return;
    }
    guiLog("[gui] export devices: %s to %s\n", status.c_str(), path.c_str());
    reportDevicesResult(status, path);
}

void FileCommands::importDevices() {
    wxFileDialog dialog(&window, "Import Devices", "", "", "XML files (*.xml)|*.xml", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string path = utf8(dialog.GetPath());
    DevicesResult result;
    // core_devices_import_free is the deleter, so the read devices are released on each return
    // below.
    const std::unique_ptr<DevicesImport, void (*)(DevicesImport*)> read(
        core_devices_import_read(path.c_str(), &result), core_devices_import_free);  // no lock held while reading
    if (!read) {
        const CoreError error = static_cast<CoreError>(result.error);
        // file_error decides between logging the core error name and logging the core's own status
        // text.
        if (result.file_error) guiLog("[gui] import devices: cannot read %s (%s)\n", path.c_str(), coreErrorName(error));
        else guiLog("[gui] import devices: %s: %s\n", path.c_str(), result.status);
        reportDevicesResult(result.status, path);
        return;
    }
    // The merge runs under the state lock and updates the same result that the read filled.
    editState([&](StateSnapshot& s) { core_devices_import_merge(read.get(), &s, &result); });
    // camerasChanged runs only when the merge changed at least one camera, and only after the
    // state lock is released.
    if (result.changed > 0) camerasChanged();
    const std::string status = result.status;
    guiLog("[gui] import devices: %s from %s\n", status.c_str(), path.c_str());
    reportDevicesResult(status, path);
}
