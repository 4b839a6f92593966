// gui_run: the core hands the main thread to the GUI here.
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

#include "boundary/bridge.h"
#include "boundary/core_services.h"
#include "gui/app.h"
#include "gui/bridge_state.h"
#include "gui/diag/crash_handler.h"
#include "gui/diag/gui_log.h"
#include "gui/diag/log_file.h"
#include "gui/dialogs/options_settings.h"
#include "gui/display_check.h"
#include "gui/outside_requests.h"
#include "gui/render/render_threads.h"
#include "gui/toolkit_log.h"
#include "platform/start_claim.h"
#include "platform/termination_signals.h"

namespace {
char programName[] = "halvorine-vivuvoz";

// A start that cannot go on says why in a message box (the log has it too).
void showStartRefusal(const std::string& text) {
    guiLog("[gui] start refused: %s\n", text.c_str());
    wxApp::SetInstance(new App());
    char* argv[] = {programName, nullptr};
    int argc = 1;
    wxInitializer toolkit(argc, argv);
    if (toolkit.IsOk()) wxMessageBox(wxString::FromUTF8(text), "Halvorine Vivuvoz", wxOK | wxICON_ERROR);
}

// A start that has brought the running copy forward ends here (0), with or
// without a display.
bool broughtForward(const StartClaim* start) {
    if (!start || start->outcome != StartClaim::Outcome::Raised) return false;
    guiLog("[gui] already running with %s: its window was asked to come forward\n", start->configPath.c_str());
    return true;
}

// One program per configuration file: the core claimed the file before reading
// it (a run of the GUI alone claims it here). Returns the exit code when this
// start ends here, -1 when it goes on.
int goOnAfterClaim(const StartClaim& start) {
    switch (start.outcome) {
        case StartClaim::Outcome::Run:
            if (!start.note.empty()) guiLog("[gui] single instance: %s\n", start.note.c_str());
            return -1;
        case StartClaim::Outcome::Raised: return 0;
        case StartClaim::Outcome::OtherUser:
            showStartRefusal("Halvorine Vivuvoz may already be running with the configuration file " +
                             start.configPath + ", but it cannot be asked to come forward: " + start.note +
                             ". Nothing was asked of it.");
            return 1;
        case StartClaim::Outcome::Closing:
            guiLog("[gui] the copy running with %s has closed its window and is still ending (%s)\n",
                   start.configPath.c_str(), start.note.c_str());
            showStartRefusal("Halvorine Vivuvoz is still closing (" +
                             (start.waitsFor.empty() ? std::string("saving its settings") : start.waitsFor) +
                             "). Try again in a moment.");
            return 1;
        case StartClaim::Outcome::NoAnswer: break;
    }
    showStartRefusal("Halvorine Vivuvoz is already running with the configuration file " + start.configPath +
                     ", but it did not answer (" + start.note + "). Switch to its window, or end it and start again.");
    return 1;
}
}  // namespace

extern "C" int gui_run(const CoreCallbacks* callbacks, void* context, const StateSnapshot* state) {
    guiLog("[gui] gui_run: entry\n");
    if (callbacks) guiCallbacks = *callbacks;
    coreContext = context;
    if (state) editState([state](StateSnapshot& copy) { copy = *state; });
    closing.store(false);
    const std::string configPath = readState([](const StateSnapshot& copy) { return std::string(copy.config_path); });
    guiLog("[gui] settings file: %s\n", configPath.c_str());

    const StartClaim* start = thisProcessClaim();
    if (!start && !configPath.empty()) start = &claimForThisProcess(configPath);
    if (broughtForward(start)) return 0;
    const DisplayCheck display;  // held until the toolkit is done with the display
    if (!display.problem().empty()) {
        guiLog("[gui] %s\n", display.problem().c_str());
        return 1;
    }
    if (start) {
        const int ended = goOnAfterClaim(*start);
        if (ended >= 0) return ended;
    }
    setOutsideRequestSources(start ? &thisProcessInstance() : nullptr, watchTerminationSignals());

    setLogLineObserver(core_telemetry_line);
    restartTelemetryFromSettings();
    installCrashHandler();
    routeToolkitMessagesToLog();

    // wxGLCanvas on this wx build speaks GLX only: keep GTK on X11 (XWayland too).
    setenv("GDK_BACKEND", "x11", 1);
    render_threads::keepRasterisingOnDrawingThreads();

    wxApp::SetInstance(new App());
    char* argv[] = {programName, nullptr};
    int argc = 1;
    const int rc = wxEntry(argc, argv);
    guiLog("[gui] gui_run: wxEntry returned %d\n", rc);
    setOutsideRequestSources(nullptr, -1);
    restoreTerminationSignals();  // the core's teardown that follows ends at once on a signal
    core_telemetry_stop();  // the last lines go out; waits about a second at most
    return rc;
}
