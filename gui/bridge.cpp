// The bridge: the functions the core calls in the GUI. None of them touches a
// window on the calling thread; frames, status texts and every other report
// travel as closures queued to the application object.
#include "boundary/bridge.h"
#include "boundary/limits.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/app.h>

#include "gui/app.h"
#include "gui/audio/audio_api.h"
#include "gui/bridge_state.h"
#include "gui/frame_delivery.h"
#include "gui/frame_mailbox.h"
#include "gui/frame_payload.h"
#include "gui/gui_queue.h"
#include "gui/diag/log_file.h"
#include "gui/diag/standard_error_log.h"
#include "gui/keeping/keeping.h"
#include "gui/main_frame.h"
#include "gui/outside_requests.h"

// The gate atomics and the two locked copies below are defined here and declared in
// bridge_state.h; deliveryOpen reads closing, mainFrame and guiApp before most posts.
CoreCallbacks guiCallbacks{};
void* coreContext = nullptr;
Mutex stateMutex;
Mutex layoutsMutex;
StateSnapshot guiState{};
std::vector<LayoutRecord> guiLayouts;
std::atomic<bool> closing{false};
std::atomic<MainFrame*> mainFrame{nullptr};
std::atomic<App*> guiApp{nullptr};

namespace {
// Held while a closure is queued and while the application object is
// published or withdrawn, so a queue call never meets a dying object.
Mutex& appGateMutex() {
    // As a function-local static it is constructed on first use, so a queue call from any thread
    // finds it ready whatever the order of static initialisation.
    static Mutex m;
    return m;
}

// A null pointer becomes an empty string, and the text is copied, so a queued closure never points
// into the caller's memory after the call returns.
std::string copyText(const char* text) { return text ? std::string(text) : std::string(); }

Mutex unsavedLastRunMutex;
std::string unsavedLastRun GUARDED_BY(unsavedLastRunMutex);  // told before gui_run, taken once

// A null array is an empty list whatever the count says.
std::vector<std::string> copyList(const char* const* items, int count) {
    std::vector<std::string> out;
    // Each null entry becomes "", so items {"a", nullptr, "c"} with count 3 gives {"a", "", "c"}.
    if (!items || count <= 0) return out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(copyText(items[i]));
    return out;
}

// All three must hold: once closing is set, posts stop even though the application object and
// window still exist.
bool deliveryOpen() { return guiApp.load() && !closing.load() && mainFrame.load(); }

FrameMailboxes<FramePayload>& mailboxes() {
    // One slot per camera up to MAX_CAMERAS, filled by the core's posting threads and emptied by
    // the GUI thread through takeFrame or giveBackFrames.
    static FrameMailboxes<FramePayload> boxes(MAX_CAMERAS);
    return boxes;
}

// The frame waits in its camera's slot (pushing out and returning the oldest
// when full) and the GUI thread is woken when no wake is pending yet.
int postFrame(std::unique_ptr<FramePayload> payload) {
    // Only this early exit returns 0, before the frame has entered a slot; every later path
    // returns 1, because the mailbox now holds the payload or it has already been given back.
    if (!deliveryOpen()) return 0;  // the payload's destructor hands the frame back here
    const int camera = payload->camera;
    FrameMailboxes<FramePayload>::Put put = mailboxes().put(camera, std::move(payload));
    // The oldest frame pushed out of a full slot is destroyed here, on the posting thread, which
    // returns it to the core at once.
    put.replaced.reset();
    // Closing may have flushed the slots meanwhile: nobody would take this one.
    if (!deliveryOpen()) {
        giveBackFrames(camera);
        return 1;
    }
    // Only the put that finds no wake pending queues one; if the window is gone by the time the
    // closure runs, it flushes every slot instead. If the application object has already been
    // withdrawn, queueToGui returns false and this camera's slot is drained here, or its frames
    // would never be handed back.
    if (put.wake && !queueToGui([] {
            if (MainFrame* frame = mainFrame.load())
                frame->framesWaiting();
            else
                flushFrames();
        })) {
        mailboxes().beginDrain();
        giveBackFrames(camera);
    }
    return 1;
}
}  // namespace

// Thin wrappers so code outside this file reaches the shared mailboxes without seeing the static.
void beginFrameDrain() { mailboxes().beginDrain(); }
bool frameWaiting(int camera) { return mailboxes().waiting(camera); }
std::unique_ptr<FramePayload> takeFrame(int camera) { return mailboxes().take(camera); }
uint64_t framesReplaced(int camera) { return mailboxes().replacedCount(camera); }

void giveBackFrames(int camera) {
    // take returns null once the slot is empty; each payload taken is destroyed at the end of its
    // iteration.
    while (std::unique_ptr<FramePayload> left = mailboxes().take(camera)) {
    }  // each destructor returns its frame
}

void flushFrames() {
    // The drain begins before the slots are walked, for every camera up to the mailbox count.
    mailboxes().beginDrain();
    for (int camera = 0; camera < mailboxes().count(); ++camera) giveBackFrames(camera);
}

void publishApp(App* app) {
    // Taking the gate makes publishing or withdrawing (a null app) wait for any queue call in
    // progress, so CallAfter never runs on an object being withdrawn.
    MutexLock lock(appGateMutex());
    guiApp.store(app);
}

std::string takeUnsavedLastRun() {
    MutexLock lock(unsavedLastRunMutex);
    // The stored text is returned and "" is left behind, so a second call returns "".
    return std::exchange(unsavedLastRun, std::string());
}

bool queueToGui(std::function<void()> closure) {
    MutexLock lock(appGateMutex());
    App* app = guiApp.load();
    // With no application object the closure is destroyed without running, and false leaves any
    // cleanup to the caller.
    if (!app) return false;
    app->CallAfter(std::move(closure));
    return true;
}

extern "C" {

// Written directly rather than queued, so logging works before the application object exists and
// after it is withdrawn; a null line is ignored.
void gui_log(const char* line) {
    if (!line) return;
    copyToStandardError(line, std::strlen(line));
    writeLogLine(line);
}

void gui_set_status(int camera, const char* text) {
    if (!deliveryOpen()) return;
    // The payload is held by a shared pointer, so copies of the closure share one StatusPayload.
    auto payload = std::make_shared<StatusPayload>(StatusPayload{camera, copyText(text)});
    queueToGui([payload] {
        if (MainFrame* frame = mainFrame.load()) frame->onStatus(*payload);
    });
}

int gui_post_frame_gpu(int camera, StreamState* owner, AVFrame* frame, void* texture, int slice, int width, int height,
                       int flags) {
    // The hardware path carries the decoded frame, its texture and slice; posted is the time later
    // passed on when the frame is presented.
    auto p = std::make_unique<FramePayload>();
    p->camera = camera;
    p->owner = owner;
    p->frame = frame;
    p->texture = texture;
    p->slice = slice;
    p->width = width;
    p->height = height;
    p->newStream = (flags & HV_FRAME_NEW_STREAM) != 0;
    p->fullSize = true;  // hardware frames are never scaled
    p->hardware = true;
    p->posted = std::chrono::steady_clock::now();
    return postFrame(std::move(p));
}

int gui_post_frame_cpu(int camera, StreamState* owner, FrameBuffer* buffer, const uint8_t* nv12, int width, int height,
                       int flags) {
    // On the CPU path the buffer goes into the same frame field, and fullSize comes from the
    // caller's flag rather than being forced.
    auto p = std::make_unique<FramePayload>();
    p->camera = camera;
    p->owner = owner;
    p->frame = buffer;
    p->nv12 = nv12;
    p->width = width;
    p->height = height;
    p->newStream = (flags & HV_FRAME_NEW_STREAM) != 0;
    p->fullSize = (flags & HV_FRAME_FULL_SIZE) != 0;
    p->hardware = false;
    p->posted = std::chrono::steady_clock::now();
    return postFrame(std::move(p));
}

// Lets the core skip producing a frame that would only displace an older one or be refused at
// once.
int gui_frame_wanted(int camera) { return deliveryOpen() && mailboxes().hasRoom(camera) ? 1 : 0; }

void gui_audio_push(int camera, const float* samples, int frames) {
    // Audio bypasses the GUI queue. A negative camera wraps to a large unsigned value in the cast.
    pushAudio(static_cast<uint32_t>(camera), samples, frames);
}

void gui_stream_opening(int camera) {
    // Unlike status texts and frames, these reports are queued even while closing and are dropped
    // only when the application object is gone; each closure still checks for the window.
    queueToGui([camera] {
        if (MainFrame* frame = mainFrame.load()) frame->streamOpening(camera);
    });
}

// A null detail reaches the window as "".
void gui_set_recording(int camera, int state, const char* path) { gui_set_recording_detail(camera, state, path, nullptr); }

void gui_set_recording_detail(int camera, int state, const char* path, const char* detail) {
    queueToGui([camera, state, p = copyText(path), d = copyText(detail)] {
        if (MainFrame* frame = mainFrame.load()) frame->keeping().setRecordingState(camera, state, p, d);
    });
}

void gui_connect_failed(int camera) {
    queueToGui([camera] {
        if (MainFrame* frame = mainFrame.load()) frame->connectFailed(camera);
    });
}

void gui_config_saved(int failed, const char* path, const char* reason) {
    // Save reports are gated like status texts, so none is queued once the window has started
    // closing.
    if (!deliveryOpen()) return;
    queueToGui([failed, p = copyText(path), r = copyText(reason)] {
        if (MainFrame* frame = mainFrame.load()) frame->settingsSaved(failed != 0, p, r);
    });
}

void gui_config_save_pending(int pending) {
    if (!deliveryOpen()) return;
    queueToGui([pending] {
        if (MainFrame* frame = mainFrame.load()) frame->settingsSavePending(pending != 0);
    });
}

void gui_config_unsaved_last_run(const char* path) {
    // A later call overwrites an earlier one, and null stores "", so takeUnsavedLastRun then sees
    // nothing.
    MutexLock lock(unsavedLastRunMutex);
    unsavedLastRun = copyText(path);
}

void gui_show_error(const char* title, const char* text) {
    // A null title becomes "Error"; the box runs on the GUI thread, parented to the top window if
    // one exists.
    queueToGui([t = title ? std::string(title) : std::string("Error"), m = copyText(text)] {
        wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        wxMessageBox(wxString::FromUTF8(m), wxString::FromUTF8(t), wxOK | wxICON_ERROR, top);
    });
}

void gui_request_quit(void) {
    queueToGui([] { closeMainWindow(); });
}

void gui_set_profiles(int camera, const char* const* names, int count) {
    // mutable lets the copied list be moved into setProfiles instead of copied again.
    queueToGui([camera, list = copyList(names, count)]() mutable {
        if (MainFrame* frame = mainFrame.load()) frame->setProfiles(camera, std::move(list));
    });
}

void gui_set_ptz(int camera, const PtzCaps* caps, const char* const* names, const char* const* tokens, int count) {
    // Null caps send has = false with default caps and no presets, even when names are given;
    // presets need both arrays and a positive count, and a null entry in either becomes "".
    const bool has = caps != nullptr;
    const PtzCaps c = has ? *caps : PtzCaps{};
    std::vector<std::pair<std::string, std::string>> presets;
    if (has && names && tokens && count > 0) {
        for (int i = 0; i < count; ++i) presets.emplace_back(copyText(names[i]), copyText(tokens[i]));
    }
    queueToGui([camera, has, c, presets = std::move(presets)]() mutable {
        if (MainFrame* frame = mainFrame.load()) frame->setPtz(camera, has, c, std::move(presets));
    });
}

void gui_set_imaging(int camera, const ImagingCaps* caps) {
    const bool has = caps != nullptr;
    // The caps are copied by value before queueing, so the caller's struct need not outlive the
    // call.
    const ImagingCaps c = has ? *caps : ImagingCaps{};
    queueToGui([camera, has, c] {
        if (MainFrame* frame = mainFrame.load()) frame->setImaging(camera, has, c);
    });
}

void gui_get_state(StateSnapshot* out) {
    // A null out is ignored; the copy is made with stateMutex held.
    if (out) readState([out](const StateSnapshot& copy) { *out = copy; });
}

void gui_set_layouts(const LayoutRecord* layouts, int count) {
    // The list is always replaced: null or count <= 0 leaves it empty, and a count above
    // MAX_LAYOUTS keeps only the first MAX_LAYOUTS records.
    editLayouts([layouts, count](std::vector<LayoutRecord>& copy) {
        copy.clear();
        if (layouts && count > 0) copy.assign(layouts, layouts + std::min(count, MAX_LAYOUTS));
    });
}

int gui_get_layouts(LayoutRecord* out, int max) {
    // The held count is returned even when it exceeds max, so the caller can detect truncation:
    // with 5 held and max 3, three records are copied and 5 is returned; a null out returns the
    // count only.
    return readLayouts([out, max](const std::vector<LayoutRecord>& copy) {
        const int held = static_cast<int>(copy.size());
        if (out && max > 0 && held > 0) std::copy_n(copy.begin(), std::min(max, held), out);
        return held;
    });
}

}  // extern "C"
