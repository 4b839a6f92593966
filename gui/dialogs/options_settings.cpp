/*
 * Applies the two Options settings that live outside the state record: the sign-in autostart entry
 * and the telemetry exporter. Both report their outcome only through the log.
 */
#include "gui/dialogs/options_settings.h"

#include <wx/stdpaths.h>

#include "boundary/core_services.h"
#include "gui/bridge_state.h"
#include "gui/diag/gui_log.h"
#include "platform/autostart.h"
#include "platform/file_io.h"

void applyStartAtSignIn(bool on) {
    Result<std::string> path = autostartEntryPath();
    // Without an entry path, nothing is tried, neither writing nor removing.
    if (!path) {
        guiLog("[gui] options: autostart entry: no configuration folder (%s)\n", coreErrorName(path.error()));
        return;
    }
    if (!on) {
        Status removed = removeAutostartEntry();
        if (removed) guiLog("[gui] options: autostart entry removed\n");
        else guiLog("[gui] options: autostart entry not removed: %s\n", coreErrorName(removed.error()));
        return;
    }
    // The entry names the executable as it runs now, so moving the program leaves the entry
    // pointing at the old path until it is set again.
    const std::string program = wxStandardPaths::Get().GetExecutablePath().utf8_string();
    Status written = writeFileSafely(*path, autostartEntryText(program));
    if (written) guiLog("[gui] options: autostart entry set -> %s\n", desktopExecValue(program).c_str());
    else guiLog("[gui] options: autostart entry not written: %s\n", coreErrorName(written.error()));
}

void restartTelemetryFromSettings() {
    struct Wanted {
        bool on;
        std::string url;
    };
    // The flag and URL are copied out in one read, so the restart call runs outside readState.
    const Wanted wanted = readState([](const StateSnapshot& s) {
        return Wanted{s.telemetry_enabled != 0, std::string(s.telemetry_url)};
    });
    // The line is queued only when core_telemetry_restart reports success.
    if (core_telemetry_restart(wanted.on, wanted.url.c_str())) core_telemetry_line("[gui] telemetry connected");
}
