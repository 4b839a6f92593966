#include "gui/outside_requests.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/modalhook.h>

#include "gui/bridge_state.h"
#include "gui/diag/gui_log.h"
#include "gui/main_frame.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"

namespace {
class ReadHandler : public wxEventLoopSourceHandler {
public:
    explicit ReadHandler(std::function<void()> onRead) : onRead_(std::move(onRead)) {}
    void OnReadWaiting() override { onRead_(); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    std::function<void()> onRead_;
};

// One watched descriptor; the source goes before its handler.
struct Watch {
    std::unique_ptr<ReadHandler> handler;
    std::unique_ptr<wxEventLoopSource> source;
    ~Watch() { source.reset(); }
};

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
std::unique_ptr<Watch> signalWatch;
std::unique_ptr<Watch> raiseWatch;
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

std::unique_ptr<Watch> watchFd(int fd, std::function<void()> onRead) {
    auto watch = std::make_unique<Watch>();
    watch->handler = std::make_unique<ReadHandler>(std::move(onRead));
    watch->source.reset(wxEventLoopBase::AddSourceForFD(fd, watch->handler.get(), wxEVENT_SOURCE_INPUT));
    if (!watch->source) return nullptr;
    return watch;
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
        signalWatch = watchFd(signalFd, [signalFd] {
            const int signal = takeTerminationSignal(signalFd);
            if (signal == 0) return;
            guiLog("[gui] %s: closing the window\n", signalName(signal));
            closeMainWindow();
        });
        if (!signalWatch) guiLog("[gui] termination signals: cannot watch them; they end the program at once\n");
    }
    if (instance && instance->requestFd() >= 0) {
        raiseWatch = watchFd(instance->requestFd(), [instance] {
            if (instance->takeRequests() == 0) return;
            MainFrame* frame = mainFrame.load();
            guiLog("[gui] another start on this configuration: bringing the window forward\n");
            if (!frame) return;
            if (frame->IsIconized()) frame->Iconize(false);
            frame->Show();
            frame->Raise();
        });
        if (!raiseWatch) guiLog("[gui] single instance: cannot watch for later starts\n");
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
