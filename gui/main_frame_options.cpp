// The main window's Options, Import Devices and Export Devices commands.
// Each reports in the status bar's right-hand field, and the device commands
// also in a toast: other cameras' reconnect notices soon overwrite that field.
#include <wx/filedlg.h>

#include "core/config/devices_export.h"
#include "core/config/devices_import.h"
#include "core/config/config_ids.h"
#include "gui/bridge_state.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/dialogs/options_dialog.h"
#include "gui/keeping/keeping.h"
#include "gui/main_frame.h"

namespace {
// Converts a wxString to a UTF-8 std::string for the core file functions.
std::string utf8(const wxString& s) { return s.utf8_string(); }
}  // namespace

void MainFrame::reportDevicesResult(const std::string& status, const std::string& path) {
    const wxString text = wxString::FromUTF8(status);
    // Field 1 is the status bar's right-hand field. The toast gets the same text, plus the path
    // both as display text and as its third argument.
    SetStatusText(text, 1);
    keeper->showToast(text, wxString::FromUTF8(path), path);
}

void MainFrame::showOptions() {
    OptionsDialog dialog(this);
    // Settings are announced only when the dialog is closed with OK.
    if (dialog.ShowModal() != wxID_OK) return;
    CoreLink::settingsChanged();
}

void MainFrame::exportDevices() {
    wxFileDialog dialog(this, "Export Devices", "", DEVICES_FILE_DEFAULT_NAME, "XML files (*.xml)|*.xml",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string path = utf8(dialog.GetPath());
    // The devices text and its count are built inside readState. The file is written afterwards,
    // from that copy.
    const DevicesText text = readState([](const StateSnapshot& s) { return devicesFileText(s); });
    Status written = writeDevicesFile(path, text.text);
    if (!written) {
        // A failed write logs the file's path and the core error name, then reports the fixed
        // EXPORT_FAILED_STATUS text.
        guiLog("[gui] export devices: write failed: %s (%s)\n", path.c_str(), coreErrorName(written.error()));
        reportDevicesResult(EXPORT_FAILED_STATUS, path);
        return;
    }
    // On success, the status text is built from the number of cameras that were exported.
    const std::string status = exportedStatusText(text.count);
    guiLog("[gui] export devices: %s to %s\n", status.c_str(), path.c_str());
    reportDevicesResult(status, path);
}

void MainFrame::importDevices() {
    wxFileDialog dialog(this, "Import Devices", "", "", "XML files (*.xml)|*.xml", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    const std::string path = utf8(dialog.GetPath());
    const DevicesFileRead read = readDevicesForImport(path);  // no lock held while reading
    // A non-empty failure string means the import stops with no change to state. unreadable only
    // chooses which log line is written; both cases report failure as the status.
    if (!read.failure.empty()) {
        if (read.unreadable) guiLog("[gui] import devices: cannot read %s (%s)\n", path.c_str(), coreErrorName(read.error));
        else guiLog("[gui] import devices: %s: %s\n", path.c_str(), read.failure.c_str());
        reportDevicesResult(read.failure, path);
        return;
    }
    // The merge runs inside editState, with newUuid supplying ids for the cameras it needs them
    // for.
    const ImportCounts counts = editState([&](StateSnapshot& s) { return mergeDevices(s, read.cameras, newUuid); });
    // Cells, tabs and the visible list are rebuilt only when the merge added or updated at least
    // one camera.
    if (counts.added + counts.updated > 0) camerasChanged();
    const std::string status = importStatusText(counts);
    guiLog("[gui] import devices: %s from %s\n", status.c_str(), path.c_str());
    reportDevicesResult(status, path);
}
