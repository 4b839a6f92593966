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
#include "platform/single_instance.h"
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

// One program per configuration file. Returns the exit code when this start
// ends here, -1 when it goes on.
int claimConfiguration(SingleInstance& instance, const std::string& configPath) {
    const SingleInstance::Claim claim = instance.claim(configPath);
    if (claim == SingleInstance::Claim::First) {
        if (!instance.failure().empty()) guiLog("[gui] single instance: %s\n", instance.failure().c_str());
        return -1;
    }
    if (claim == SingleInstance::Claim::Failed) {
        showStartRefusal("Halvorine Vivuvoz cannot make sure that it is the only copy using the configuration file " +
                         configPath + " (" + instance.failure() +
                         "). It stops here, so that two copies cannot undo each other's changes.");
        return 1;
    }
    std::string why;
    constexpr int kAnswerTimeoutMs = 5000;
    if (askRunningInstanceToRaise(configPath, kAnswerTimeoutMs, &why)) {
        guiLog("[gui] already running with %s: its window was asked to come forward\n", configPath.c_str());
        return 0;
    }
    showStartRefusal("Halvorine Vivuvoz is already running with the configuration file " + configPath +
                     ", but it did not answer (" + why + "). Switch to its window, or end it and start again.");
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

    const DisplayCheck display;  // held until the toolkit is done with the display
    if (!display.problem().empty()) {
        guiLog("[gui] %s\n", display.problem().c_str());
        return 1;
    }
    // Held until the process ends: the core may still be saving after gui_run returns.
    static SingleInstance instance;
    if (!configPath.empty()) {
        const int refused = claimConfiguration(instance, configPath);
        if (refused >= 0) return refused;
    }
    setOutsideRequestSources(configPath.empty() ? nullptr : &instance, watchTerminationSignals());

    setLogLineObserver(core_telemetry_line);
    restartTelemetryFromSettings();
    installCrashHandler();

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
