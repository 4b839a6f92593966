/*
 * Stands in for the program's GUI bridge. The extern "C" gui_* functions the core calls all land
 * in one process-wide RecordingBridge, which records each call under mu_ and wakes waiters through
 * cv_. Tests read the records through copying getters, block on waitFor, waitForStatus or
 * waitForLog, and steer the core through the state snapshot, the layouts and the observer and hook
 * members. A frame is handed back through the core's release callbacks unless frameObserver keeps
 * it. reset clears records, counters and hooks between tests.
 */
#include "tests/support/recording_bridge.h"

#include <cstdio>
#include <cstring>

RecordingBridge& RecordingBridge::instance() {
    // The local static pointer is built once, on the first call, and is never deleted.
    static RecordingBridge* bridge = new RecordingBridge();  // outlives worker threads at exit
    return *bridge;
}

// state_ lives on the heap and is copied with memcpy in setState, getState and reset.
RecordingBridge::RecordingBridge() : state_(new StateSnapshot{}) {}

void RecordingBridge::reset() {
    std::lock_guard<std::mutex> g(mu_);
    // frameWanted goes back to true and every observer and hook is emptied, so nothing set by one
    // test steers the next.
    frameWanted = true;
    std::memset(state_, 0, sizeof *state_);
    layouts_.clear();
    log_.clear();
    statuses_.clear();
    connectFailed_.clear();
    streamOpening_.clear();
    ptzCalls_.clear();
    imagingCalls_.clear();
    profiles_.clear();
    ptz_.clear();
    imaging_.clear();
    recordings_.clear();
    saves_.clear();
    unsavedLastRun_.clear();
    audio_.clear();
    frames_.clear();
    frameObserver = nullptr;
    logObserver_ = nullptr;
    audioObserver = nullptr;
    hwDeviceHook = nullptr;
    runHook = nullptr;
    guiRunCalled = false;
}

// notify takes no lock. waitFor wakes at least every 20 ms anyway, so a notification that falls
// between its check and its wait only delays it.
void RecordingBridge::notify() { cv_.notify_all(); }

void RecordingBridge::setLogObserver(std::function<void(const std::string& line)> observer) {
    std::lock_guard<std::mutex> g(mu_);
    logObserver_ = std::move(observer);
}

void RecordingBridge::setState(const StateSnapshot& s) {
    std::lock_guard<std::mutex> g(mu_);
    std::memcpy(state_, &s, sizeof s);
}

StateSnapshot RecordingBridge::state() {
    std::lock_guard<std::mutex> g(mu_);
    return *state_;
}

void RecordingBridge::editState(const std::function<void(StateSnapshot&)>& edit) {
    std::lock_guard<std::mutex> g(mu_);
    edit(*state_);
}

std::vector<LayoutRecord> RecordingBridge::layouts() {
    std::lock_guard<std::mutex> g(mu_);
    return layouts_;
}

void RecordingBridge::setLayoutsForCore(const std::vector<LayoutRecord>& l) {
    std::lock_guard<std::mutex> g(mu_);
    layouts_ = l;
}

// The core's callback table, stored by gui_run; releaseFrame uses its two release entries.
void RecordingBridge::setCallbacks(const CoreCallbacks& cb) { callbacks_ = cb; }

std::vector<std::string> RecordingBridge::logLines() {
    std::lock_guard<std::mutex> g(mu_);
    return log_;
}

std::vector<BridgeStatus> RecordingBridge::statuses() {
    std::lock_guard<std::mutex> g(mu_);
    return statuses_;
}

// statuses_ keeps arrival order across all cameras, so filtering keeps each camera's own order and
// lastStatus returns its newest text.
std::vector<std::string> RecordingBridge::statusesOf(int camera) {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<std::string> out;
    for (auto& s : statuses_)
        if (s.camera == camera) out.push_back(s.text);
    return out;
}

std::string RecordingBridge::lastStatus(int camera) {
    auto all = statusesOf(camera);
    return all.empty() ? std::string() : all.back();
}

// Each getter uses find, so an unseen camera is not inserted and reads as 0.
#define HV_COUNT_GETTER(fn, member)                \
    int RecordingBridge::fn(int camera) {          \
        std::lock_guard<std::mutex> g(mu_);        \
        auto it = member.find(camera);             \
        return it == member.end() ? 0 : it->second; \
    }
HV_COUNT_GETTER(connectFailedCount, connectFailed_)
HV_COUNT_GETTER(streamOpeningCount, streamOpening_)
HV_COUNT_GETTER(ptzCalls, ptzCalls_)
HV_COUNT_GETTER(imagingCalls, imagingCalls_)
#undef HV_COUNT_GETTER

std::vector<std::string> RecordingBridge::profiles(int camera) {
    std::lock_guard<std::mutex> g(mu_);
    // operator[] inserts a default entry for an unseen camera, so these getters return a
    // default-constructed value instead of failing.
    return profiles_[camera];
}

BridgePtz RecordingBridge::ptz(int camera) {
    std::lock_guard<std::mutex> g(mu_);
    return ptz_[camera];
}

BridgeImaging RecordingBridge::imaging(int camera) {
    std::lock_guard<std::mutex> g(mu_);
    return imaging_[camera];
}

std::vector<BridgeRecording> RecordingBridge::recordings() {
    std::lock_guard<std::mutex> g(mu_);
    return recordings_;
}

uint64_t RecordingBridge::audioFrames(int camera) {
    std::lock_guard<std::mutex> g(mu_);
    return audio_[camera];
}

uint64_t RecordingBridge::framesPosted(int camera) {
    std::lock_guard<std::mutex> g(mu_);
    return frames_[camera];
}

// pred is checked without mu_ because it usually calls getters that take mu_ themselves. Between
// checks the loop waits on cv_ for at most 20 ms. For example, with a 100 ms timeout and a pred
// that never holds, it returns false after about five waits.
bool RecordingBridge::waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock<std::mutex> l(mu_);
        cv_.wait_for(l, std::chrono::milliseconds(20));
    }
    return true;
}

bool RecordingBridge::waitForStatus(int camera, std::string_view text, std::chrono::milliseconds timeout) {
    return waitFor(
        [&] {
            // Matches any status the camera has ever had, not only the newest, so a status that
            // was already replaced still counts.
            for (auto& s : statusesOf(camera))
                if (s == text) return true;
            return false;
        },
        timeout);
}

bool RecordingBridge::hasLog(std::string_view substring) {
    std::lock_guard<std::mutex> g(mu_);
    for (auto& l : log_)
        if (l.find(substring) != std::string::npos) return true;
    return false;
}

bool RecordingBridge::waitForLog(std::string_view substring, std::chrono::milliseconds timeout) {
    return waitFor([&] { return hasLog(substring); }, timeout);
}

// Hardware frames go back as an AVFrame through on_release_frame and software ones as a
// FrameBuffer through on_release_buffer; when the matching callback is absent, nothing is
// returned.
void RecordingBridge::releaseFrame(const BridgeFrame& f) {
    if (f.hardware) {
        if (callbacks_.on_release_frame)
            callbacks_.on_release_frame(nullptr, f.camera, f.owner, static_cast<AVFrame*>(f.frame));
    } else if (callbacks_.on_release_buffer) {
        callbacks_.on_release_buffer(nullptr, f.camera, f.owner, static_cast<FrameBuffer*>(f.frame));
    }
}

void RecordingBridge::onLog(const char* line) {
    if (!line) return;
    // The line is copied and the observer taken under mu_, and the observer then runs outside the
    // lock, so it may call the bridge's getters without deadlocking.
    std::function<void(const std::string&)> observer;
    std::string s;
    {
        std::lock_guard<std::mutex> g(mu_);
        s = line;
        // Only one trailing newline is dropped: "opened\n" is stored as "opened", while "a\n\n"
        // keeps one newline.
        if (!s.empty() && s.back() == '\n') s.pop_back();
        log_.push_back(s);
        observer = logObserver_;
    }
    if (observer) observer(s);
    notify();
}

void RecordingBridge::onStatus(int camera, const char* text) {
    {
        std::lock_guard<std::mutex> g(mu_);
        statuses_.push_back({camera, text ? text : ""});
    }
    notify();
}

void RecordingBridge::onFrame(const BridgeFrame& f) {
    {
        std::lock_guard<std::mutex> g(mu_);
        frames_[f.camera]++;
    }
    // The count rises before the observer sees the frame. If the observer returns false, the frame
    // is kept, and the core gets it back only through a later releaseFrame call.
    bool release = frameObserver ? frameObserver(f) : true;
    if (release) releaseFrame(f);
    notify();
}

void RecordingBridge::onAudio(int camera, const float* samples, int frames) {
    // The observer runs before the count rises, so an observer that reads audioFrames does not yet
    // see this call's frames; zero or negative counts add nothing.
    if (audioObserver) audioObserver(camera, samples, frames);
    {
        std::lock_guard<std::mutex> g(mu_);
        audio_[camera] += frames > 0 ? static_cast<uint64_t>(frames) : 0;
    }
    notify();
}

void RecordingBridge::onStreamOpening(int camera) {
    {
        std::lock_guard<std::mutex> g(mu_);
        streamOpening_[camera]++;
    }
    notify();
}

void RecordingBridge::onRecording(int camera, int state, const char* path, const char* detail) {
    {
        std::lock_guard<std::mutex> g(mu_);
        recordings_.push_back({camera, state, path ? path : "", detail ? detail : ""});
    }
    notify();
}

void RecordingBridge::onSaved(int failed, const char* path, const char* reason) {
    {
        std::lock_guard<std::mutex> g(mu_);
        saves_.push_back({failed != 0, path ? path : "", reason ? reason : ""});
    }
    notify();
}

std::vector<BridgeSave> RecordingBridge::saves() {
    std::lock_guard<std::mutex> g(mu_);
    return saves_;
}

void RecordingBridge::onUnsavedLastRun(const char* path) {
    {
        std::lock_guard<std::mutex> g(mu_);
        unsavedLastRun_.push_back(path ? path : "");
    }
    notify();
}

std::vector<std::string> RecordingBridge::unsavedLastRun() {
    std::lock_guard<std::mutex> g(mu_);
    return unsavedLastRun_;
}

void RecordingBridge::onConnectFailed(int camera) {
    {
        std::lock_guard<std::mutex> g(mu_);
        connectFailed_[camera]++;
    }
    notify();
}

void RecordingBridge::onProfiles(int camera, const char* const* names, int count) {
    {
        std::lock_guard<std::mutex> g(mu_);
        auto& list = profiles_[camera];
        list.clear();
        // Each call replaces the camera's list: a null names array gives an empty list, and a null
        // entry gives an empty name.
        for (int i = 0; names && i < count; ++i) list.emplace_back(names[i] ? names[i] : "");
    }
    notify();
}

void RecordingBridge::onPtz(int camera, const PtzCaps* caps, const char* const* names, const char* const* tokens,
                            int count) {
    {
        std::lock_guard<std::mutex> g(mu_);
        BridgePtz p;
        // Null caps records has false with no presets but still counts the call, so ptzCalls tells
        // "reported none" apart from "never reported".
        p.has = caps != nullptr;
        if (caps) {
            p.caps = *caps;
            // Presets are read only when both the names and tokens arrays are present.
            for (int i = 0; i < count && names && tokens; ++i)
                p.presets.emplace_back(names[i] ? names[i] : "", tokens[i] ? tokens[i] : "");
        }
        ptz_[camera] = std::move(p);
        ptzCalls_[camera]++;
    }
    notify();
}

void RecordingBridge::onImaging(int camera, const ImagingCaps* caps) {
    {
        std::lock_guard<std::mutex> g(mu_);
        BridgeImaging im;
        im.has = caps != nullptr;
        if (caps) im.caps = *caps;
        imaging_[camera] = im;
        imagingCalls_[camera]++;
    }
    notify();
}

void RecordingBridge::getState(StateSnapshot* out) {
    if (!out) return;
    std::lock_guard<std::mutex> g(mu_);
    std::memcpy(out, state_, sizeof *out);
}

void RecordingBridge::setLayouts(const LayoutRecord* l, int count) {
    std::lock_guard<std::mutex> g(mu_);
    layouts_.clear();
    // count is clamped to 0..MAX_LAYOUTS: -3 stores none, and MAX_LAYOUTS + 5 stores the first
    // MAX_LAYOUTS.
    int n = count < 1 ? 0 : (count > MAX_LAYOUTS ? MAX_LAYOUTS : count);
    for (int i = 0; i < n && l; ++i) layouts_.push_back(l[i]);
}

// Returns the number held even when it exceeds max, but copies only the first max, so a caller can
// tell its list was cut short; a null out or a max of 0 only reports the count.
int RecordingBridge::getLayouts(LayoutRecord* out, int max) {
    std::lock_guard<std::mutex> g(mu_);
    int held = static_cast<int>(layouts_.size());
    if (out && max > 0)
        for (int i = 0; i < held && i < max; ++i) out[i] = layouts_[static_cast<size_t>(i)];
    return held;
}

// ---- the bridge functions ----
extern "C" {

// Marks the call, stores the core's callbacks and its initial state, then hands control to runHook
// when a test has set one, passing b.callbacks() and a copy of the state; without a hook it
// returns 0 at once.
int gui_run(const CoreCallbacks* callbacks, void*, const StateSnapshot* state) {
    auto& b = RecordingBridge::instance();
    b.guiRunCalled = true;
    if (callbacks) b.setCallbacks(*callbacks);
    if (state) b.setState(*state);
    if (b.runHook) return b.runHook(b.callbacks(), b.state());
    return 0;
}

void gui_log(const char* line) {
    // Like the program's bridge, the line goes to standard error too (here on the caller's thread).
    if (line) std::fputs(line, stderr);
    RecordingBridge::instance().onLog(line);
}
void gui_set_status(int camera, const char* text) { RecordingBridge::instance().onStatus(camera, text); }

int gui_post_frame_gpu(int camera, StreamState* owner, AVFrame* frame, void*, int, int width, int height,
                       int flags) {
    // The GPU path records the frame as hardware with no NV12 pointer and sets the last field
    // true. The CPU path takes that field from HV_FRAME_FULL_SIZE instead. Both take the
    // new-stream bit from flags and return 1.
    RecordingBridge::instance().onFrame(
        {camera, owner, true, frame, nullptr, width, height, (flags & HV_FRAME_NEW_STREAM) != 0, true});
    return 1;
}

int gui_post_frame_cpu(int camera, StreamState* owner, FrameBuffer* buffer, const uint8_t* nv12, int width,
                       int height, int flags) {
    RecordingBridge::instance().onFrame({camera, owner, false, buffer, nv12, width, height,
                                         (flags & HV_FRAME_NEW_STREAM) != 0, (flags & HV_FRAME_FULL_SIZE) != 0});
    return 1;
}

// The camera argument is ignored: one atomic flag answers for every camera until a test changes it
// or reset sets it back to true.
int gui_frame_wanted(int) { return RecordingBridge::instance().frameWanted.load() ? 1 : 0; }
void gui_audio_push(int camera, const float* samples, int frames) {
    RecordingBridge::instance().onAudio(camera, samples, frames);
}
void gui_stream_opening(int camera) { RecordingBridge::instance().onStreamOpening(camera); }
void gui_set_recording(int camera, int state, const char* path) {
    RecordingBridge::instance().onRecording(camera, state, path, nullptr);
}
void gui_set_recording_detail(int camera, int state, const char* path, const char* detail) {
    RecordingBridge::instance().onRecording(camera, state, path, detail);
}
void gui_connect_failed(int camera) { RecordingBridge::instance().onConnectFailed(camera); }
void gui_config_saved(int failed, const char* path, const char* reason) {
    RecordingBridge::instance().onSaved(failed, path, reason);
}
// These calls are accepted and ignored.
void gui_config_save_pending(int) {}
void gui_config_unsaved_last_run(const char* path) { RecordingBridge::instance().onUnsavedLastRun(path); }
void gui_show_error(const char*, const char*) {}
void gui_request_quit(void) {}
void gui_set_profiles(int camera, const char* const* names, int count) {
    RecordingBridge::instance().onProfiles(camera, names, count);
}
void gui_set_ptz(int camera, const PtzCaps* caps, const char* const* names, const char* const* tokens, int count) {
    RecordingBridge::instance().onPtz(camera, caps, names, tokens, count);
}
void gui_set_imaging(int camera, const ImagingCaps* caps) { RecordingBridge::instance().onImaging(camera, caps); }
void gui_get_state(StateSnapshot* out) { RecordingBridge::instance().getState(out); }
void gui_set_layouts(const LayoutRecord* layouts, int count) {
    RecordingBridge::instance().setLayouts(layouts, count);
}
int gui_get_layouts(LayoutRecord* out, int max) { return RecordingBridge::instance().getLayouts(out, max); }
// Null unless a test has installed hwDeviceHook.
AVBufferRef* gui_d3d_hw_device(void) {
    auto& b = RecordingBridge::instance();
    return b.hwDeviceHook ? b.hwDeviceHook() : nullptr;
}

}  // extern "C"
