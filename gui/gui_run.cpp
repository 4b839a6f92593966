// gui_run: the core hands the main thread to the GUI here.
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/init.h>

#include "boundary/bridge.h"
#include "gui/app.h"
#include "gui/bridge_state.h"
#include "gui/diag/crash_handler.h"
#include "gui/diag/gui_log.h"
#include "gui/diag/log_file.h"
#include "gui/dialogs/options_settings.h"
#include "core/telemetry/telemetry_exporter.h"

extern "C" int gui_run(const CoreCallbacks* callbacks, void* context, const StateSnapshot* state) {
    guiLog("[gui] gui_run: entry\n");
    if (callbacks) guiCallbacks = *callbacks;
    coreContext = context;
    if (state) editState([state](StateSnapshot& copy) { copy = *state; });
    closing.store(false);
    const std::string configPath = readState([](const StateSnapshot& copy) { return std::string(copy.config_path); });
    guiLog("[gui] settings file: %s\n", configPath.c_str());

    setLogLineObserver(enqueueTelemetry);
    restartTelemetryFromSettings();
    installCrashHandler();

    // wxGLCanvas on this wx build speaks GLX only: keep GTK on X11 (XWayland too).
    setenv("GDK_BACKEND", "x11", 1);

    wxApp::SetInstance(new App());
    char arg0[] = "halvorine-vivuvoz";
    char* argv[] = {arg0, nullptr};
    int argc = 1;
    const int rc = wxEntry(argc, argv);
    guiLog("[gui] gui_run: wxEntry returned %d\n", rc);
    stopTelemetry();  // the last lines go out; waits about a second at most
    return rc;
}
