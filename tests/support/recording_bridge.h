#pragma once
// A test stand-in for the GUI: defines every bridge function, records each call
// and lets a test drive the core's entry points as the GUI would.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/bridge.h"

struct BridgeStatus {
    int camera;
    std::string text;
};

struct BridgePtz {
    bool has = false;
    PtzCaps caps{};
    std::vector<std::pair<std::string, std::string>> presets;  // (name, token)
};

struct BridgeImaging {
    bool has = false;
    ImagingCaps caps{};
};

struct BridgeSave {
    bool failed;
    std::string path;
    std::string reason;
};

struct BridgeRecording {
    int camera;
    int state;
    std::string path;
    std::string detail;
};

// One frame as it reaches the bridge; the bridge returns it to the core after
// the observer ran (unless the observer keeps it by returning false).
struct BridgeFrame {
    int camera;
    StreamState* owner;
    bool hardware;
    void* frame;  // AVFrame* or FrameBuffer*
    const uint8_t* nv12;
    int width;
    int height;
    bool new_stream;
    bool full_size;  // at the stream's own size (HV_FRAME_FULL_SIZE)
};

class RecordingBridge {
public:
    static RecordingBridge& instance();

    // Clears every record and hook, zeroes the state and layouts.
    void reset();

    // The state the core reads through gui_get_state.
    void setState(const StateSnapshot& s);
    StateSnapshot state();
    void editState(const std::function<void(StateSnapshot&)>& edit);
    std::vector<LayoutRecord> layouts();
    void setLayoutsForCore(const std::vector<LayoutRecord>& l);

    // The entry point table handed over by gui_run (or set by a test).
    void setCallbacks(const CoreCallbacks& cb);
    const CoreCallbacks& callbacks() const { return callbacks_; }
    // What gui_run does after taking the table: default returns 0 at once.
    std::function<int(const CoreCallbacks&, const StateSnapshot&)> runHook;
    bool guiRunCalled = false;

    std::vector<std::string> logLines();
    std::vector<BridgeStatus> statuses();
    std::vector<std::string> statusesOf(int camera);
    std::string lastStatus(int camera);
    int connectFailedCount(int camera);
    int streamOpeningCount(int camera);
    std::vector<std::string> profiles(int camera);
    BridgePtz ptz(int camera);
    int ptzCalls(int camera);
    BridgeImaging imaging(int camera);
    int imagingCalls(int camera);
    std::vector<BridgeRecording> recordings();
    std::vector<BridgeSave> saves();
    // The paths told by gui_config_unsaved_last_run, in order.
    std::vector<std::string> unsavedLastRun();
    uint64_t audioFrames(int camera);
    uint64_t framesPosted(int camera);

    // Waits until pred() holds (checked on every recorded call and every 20 ms).
    bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
    bool waitForStatus(int camera, std::string_view text, std::chrono::milliseconds timeout);
    bool waitForLog(std::string_view substring, std::chrono::milliseconds timeout);
    bool hasLog(std::string_view substring);

    // Called on the stream thread for every frame; return true to have the
    // bridge release it at once, false to keep it (release with releaseFrame).
    std::function<bool(const BridgeFrame&)> frameObserver;
    void releaseFrame(const BridgeFrame& f);
    // Called on the logging thread for every log line (with the core's log
    // lock held: it must not log, nor wait for a thread that does); null: none.
    void setLogObserver(std::function<void(const std::string& line)> observer);
    // Called on the stream thread for every audio push.
    std::function<void(int camera, const float* samples, int frames)> audioObserver;
    // What gui_frame_wanted answers (the GUI says false while a cell has not
    // taken its camera's last frame).
    std::atomic<bool> frameWanted{true};
    // Returned by gui_d3d_hw_device (null = software decoding).
    std::function<struct AVBufferRef*()> hwDeviceHook;

    // Bridge entry points (called by the extern "C" functions).
    void onLog(const char* line);
    void onStatus(int camera, const char* text);
    void onFrame(const BridgeFrame& f);
    void onAudio(int camera, const float* samples, int frames);
    void onStreamOpening(int camera);
    void onRecording(int camera, int state, const char* path, const char* detail);
    void onConnectFailed(int camera);
    void onSaved(int failed, const char* path, const char* reason);
    void onUnsavedLastRun(const char* path);
    void onProfiles(int camera, const char* const* names, int count);
    void onPtz(int camera, const PtzCaps* caps, const char* const* names, const char* const* tokens, int count);
    void onImaging(int camera, const ImagingCaps* caps);
    void getState(StateSnapshot* out);
    void setLayouts(const LayoutRecord* l, int count);
    int getLayouts(LayoutRecord* out, int max);

    bool echoLog = false;  // also print log lines (gui_log puts them on stderr already)

private:
    RecordingBridge();
    void notify();

    std::mutex mu_;
    std::condition_variable cv_;
    CoreCallbacks callbacks_{};
    std::function<void(const std::string&)> logObserver_;
    StateSnapshot* state_;  // heap: the record is large
    std::vector<LayoutRecord> layouts_;
    std::vector<std::string> log_;
    std::vector<BridgeStatus> statuses_;
    std::map<int, int> connectFailed_, streamOpening_, ptzCalls_, imagingCalls_;
    std::map<int, std::vector<std::string>> profiles_;
    std::map<int, BridgePtz> ptz_;
    std::map<int, BridgeImaging> imaging_;
    std::vector<BridgeRecording> recordings_;
    std::vector<BridgeSave> saves_;
    std::vector<std::string> unsavedLastRun_;
    std::map<int, uint64_t> audio_, frames_;
};
