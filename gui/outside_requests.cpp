#include "gui/outside_requests.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>

#include "gui/bridge_state.h"
#include "gui/diag/gui_log.h"
#include "gui/fd_watch.h"
#include "gui/main_frame.h"
#include "gui/raise_watch.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"

namespace {
void closeWhenNoDialog();

// The modal dialogs open now, innermost last. A close asked for by a signal
// waits until they are gone: the frame must not go while a dialog's own loop
// still runs on the stack.
class ModalDialogs : public wxModalDialogHook {
public:
    std::vector<wxDialog*> open;
    bool closeWanted = false;  // GUI thread
    bool registered = false;

protected:
    int Enter(wxDialog* dialog) override {
        open.push_back(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        const auto at = std::find(open.rbegin(), open.rend(), dialog);
        if (at != open.rend()) open.erase(std::next(at).base());
        if (closeWanted && wxTheApp) wxTheApp->CallAfter([] { closeWhenNoDialog(); });  // once its loop unwinds
    }
};

// GUI thread only.
ModalDialogs modalDialogs;
std::unique_ptr<FdWatch> signalWatch;
std::unique_ptr<RaiseWatch> raiseWatch;
// Set before the GUI starts, read on the GUI thread after.
SingleInstance* sourceInstance = nullptr;
int sourceSignalFd = -1;

// Cancels a modal dialog as its Cancel button would: GTK's own dialogs (file,
// message) through their response, the program's dialogs through EndModal.
void cancelDialog(wxDialog* dialog) {
    GtkWidget* widget = dialog->GetHandle();
    if (widget && GTK_IS_DIALOG(widget)) gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
    else if (dialog->IsModal()) dialog->EndModal(wxID_CANCEL);
}

void closeWhenNoDialog() {
    MainFrame* frame = mainFrame.load();
    if (!frame) return;  // closing already
    if (!modalDialogs.open.empty()) {
        cancelDialog(modalDialogs.open.back());  // its Exit comes back here
        return;
    }
    modalDialogs.closeWanted = false;
    frame->Close();
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "signal";
    }
}

void bringWindowForward() {
    MainFrame* frame = mainFrame.load();
    if (!frame) return;
    if (frame->IsIconized()) frame->Iconize(false);
    frame->Show();
    frame->Raise();
}

// Later starts find no one listening once the window closes: they wait for
// the lock, which goes when this process ends (after its last save).
void stopListeningWhenClosed(wxWindow* frame) {
    const auto stop = [frame](wxEvent& e) {
        if (e.GetEventObject() == frame && raiseWatch) raiseWatch->stopListening();
        e.Skip();
    };
    frame->Bind(wxEVT_CLOSE_WINDOW, stop);
    frame->Bind(wxEVT_DESTROY, stop);
}
}  // namespace

void setOutsideRequestSources(SingleInstance* instance, int signalFd) {
    sourceInstance = instance;
    sourceSignalFd = signalFd;
}

void watchOutsideRequests() {
    SingleInstance* instance = sourceInstance;
    const int signalFd = sourceSignalFd;
    if (!modalDialogs.registered) modalDialogs.Register();
    modalDialogs.registered = true;
    if (signalFd >= 0) {
        signalWatch = FdWatch::watch(signalFd, [signalFd] {
            const int signal = takeTerminationSignal(signalFd);
            if (signal == 0) return;
            guiLog("[gui] %s: closing the window\n", signalName(signal));
            closeMainWindow();
        });
        if (!signalWatch) guiLog("[gui] termination signals: cannot watch them; they end the program at once\n");
    }
    if (instance) {
        raiseWatch = std::make_unique<RaiseWatch>(*instance, bringWindowForward);
        if (!raiseWatch->start()) guiLog("[gui] single instance: cannot watch for later starts\n");
        if (MainFrame* frame = mainFrame.load()) stopListeningWhenClosed(frame);
    }
}

void closeMainWindow() {
    modalDialogs.closeWanted = true;
    closeWhenNoDialog();
}

void stopWatchingOutsideRequests() {
    raiseWatch.reset();
    signalWatch.reset();
    if (modalDialogs.registered) modalDialogs.Unregister();
    modalDialogs.registered = false;
}
