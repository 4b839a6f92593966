#include "gui/app.h"

#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/splash.h>
#include <wx/weakref.h>

#include "gui/audio/audio_api.h"
#include "gui/bridge_state.h"
#include "gui/core_link.h"
#include "gui/diag/gui_log.h"
#include "gui/diag/log_file.h"
#include "gui/diag/standard_error_log.h"
#include "gui/frame_delivery.h"
#include "gui/gui_queue.h"
#include "gui/keeping/snapshot_writer.h"
#include "gui/main_frame.h"
#include "gui/outside_requests.h"
#include "gui/render_link.h"
#include "gui/resources.h"
#include "gui/theme.h"
#include "platform/start_claim.h"

namespace {
// A failed wx assertion is logged; a modal assert dialog would hang an unattended run.
void logAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    guiLog("[gui] wx assert: %s:%d %s: %s %s\n", file.utf8_str().data(), line, func.utf8_str().data(),
           cond.utf8_str().data(), msg.utf8_str().data());
}

bool renderUp = false;
wxWeakRef<wxSplashScreen> splashScreen;  // GUI thread; cleared by wx when the splash goes
constexpr auto SNAPSHOT_FINISH_WAIT = std::chrono::seconds(2);
// And the log lines still queued, for the file and then for standard error
// (whose reader may have stopped reading: a short wait).
constexpr auto LOG_FINISH_WAIT = std::chrono::seconds(2);
constexpr auto STDERR_FINISH_WAIT = std::chrono::seconds(1);
}  // namespace

App::App() {
    wxSetAssertHandler(logAssert);
    publishApp(this);
}

App::~App() {
    publishApp(nullptr);
    flushFrames();
}

bool App::OnInit() {
    wxImage::AddHandler(new wxPNGHandler);
    const wxBitmap splash = loadPngResource();
    if (splash.IsOk()) {
        auto* screen = new wxSplashScreen(splash, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 2400, nullptr, wxID_ANY);
        guiLog("[gui] splash: shown (%dx%d)\n", splash.GetWidth(), splash.GetHeight());
        screen->Raise();
        splashScreen = screen;
    }
    const bool dark = systemPrefersDark();
    applyPalette(dark);
    guiLog("[gui] OnInit: theme = %s\n", dark ? "dark" : "light");

    guiLog("[gui] OnInit: shared OpenGL device\n");
    if (!renderInit()) {
        wxMessageBox("Failed to initialize OpenGL. Hardware-accelerated playback is unavailable.", "Halvorine Vivuvoz",
                     wxOK | wxICON_ERROR);
        return false;
    }
    renderUp = true;
    startAudio();

    guiLog("[gui] OnInit: creating main frame\n");
    auto* frame = new MainFrame();
    SetTopWindow(frame);
    frame->Show();
    applyDarkTitleBar(frame);
    if (frame->startMaximized()) frame->Maximize();
    frame->enterStartupFullScreen();
    frame->ensureKeyboardFocus();

    guiLog("[gui] OnInit: cell renderers init\n");
    if (!frame->bindPresenters(0)) {
        wxMessageBox("Failed to initialize the OpenGL cell renderers.", "Halvorine Vivuvoz", wxOK | wxICON_ERROR, frame);
        stopAudio();
        renderRelease();
        renderUp = false;
        return false;
    }
    mainFrame.store(frame);
    // Without a lock on the configuration nothing is saved this run: the window tells it once.
    if (const StartClaim* start = thisProcessClaim(); start && !start->saveable)
        frame->settingsWillNotBeSaved(start->configPath, start->note);
    // The previous run's last change that never reached the file: told once.
    if (const std::string unsaved = takeUnsavedLastRun(); !unsaved.empty()) frame->settingsUnsavedLastRun(unsaved);
    watchOutsideRequests();
    guiLog("[gui] OnInit: renderers up, calling on_ready\n");
    CoreLink::ready();
    guiLog("[gui] OnInit: done\n");
    return true;
}

int App::OnExit() {
    stopWatchingOutsideRequests();
    stopAudio();
    // The window is gone: snapshots still being written get a moment to finish.
    finishSnapshots(SNAPSHOT_FINISH_WAIT);
    // The log's queues too; the lines logged after this wait for their own write.
    finishLogLines(LOG_FINISH_WAIT);
    finishStandardError(STDERR_FINISH_WAIT);
    if (renderUp) renderRelease();
    renderUp = false;
    return wxApp::OnExit();
}
void dismissSplash() {
    if (splashScreen) splashScreen->Destroy();
}

wxIMPLEMENT_APP_NO_MAIN(App);
