#pragma once
// The core's run-time records: one CameraObject per camera (never freed while
// threads may use it), its StreamStates, its ControlState, and PtzCommand.
// Lock order: life lock, then control lock, then object lock, then a stream
// state's lock; nothing else nests.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "boundary/state_records.h"
#include "platform/threads.h"

struct Recorder;  // the recording of a stream; see core/connection/recorder.h

// One software-decoded NV12 picture (row pitch = width, luma then interleaved
// chroma), owned by the stream that made it until on_release_buffer.
struct FrameBuffer {
    uint8_t* data = nullptr;
    std::size_t len = 0;
};

enum class StreamRunState : uint8_t { Idle = 0, Running = 1, Stopping = 2 };

struct StreamState {
    void (*first_frame_callback)(StreamState*) = nullptr;
    std::mutex lock;               // guards state, url, record_*, recorder
    std::condition_variable cond;  // woken on every change of state
    std::string url;
    ThreadHandle thread;
    std::atomic<uint64_t> frames_submitted{0};
    std::atomic<uint64_t> frames_refused{0};  // decoded, not posted: every frame slot was out
    std::atomic<uint64_t> audio_frames{0};
    std::atomic<uint64_t> audio_send_errors{0};
    std::atomic<int64_t> packet_deadline_ms{0};  // monotonic clock
    std::string record_path;
    int64_t hw_failed_at_ms = 0;  // monotonic clock
    Recorder* recorder = nullptr;
    uint64_t profile = 0;  // the camera's profile this state plays (object lock)
    void (*failure_callback)(StreamState*) = nullptr;
    int32_t camera = 0;
    int32_t record_format = 0;
    std::atomic<uint32_t> frames_in_flight{0};
    std::atomic<bool> interrupted{false};
    std::atomic<bool> hardware_decode{false};
    std::atomic<bool> new_stream{false};
    std::atomic<bool> muted{false};
    std::atomic<bool> first_frame_done{false};
    std::atomic<bool> seamless_candidate{false};
    std::atomic<bool> software_mode{false};
    StreamRunState state = StreamRunState::Idle;
    bool record_requested = false;
    std::atomic<bool> stop_record_requested{false};
    // Signalled when a frame comes back, so a teardown can wait for the last one.
    std::mutex release_lock;
    std::condition_variable release_cond;

    explicit StreamState(int32_t cam) : camera(cam) {}
};

enum class PtzCommandKind : uint8_t {
    move = 0,
    nudge = 1,
    stop = 2,
    home = 3,
    goto_preset = 4,
    set_preset = 5,
    remove_preset = 6,
    zoom_area = 7,
    focus_move = 8,
    focus_stop = 9,
    focus_auto = 10,
    iris_step = 11,
};

const char* ptzCommandKindName(PtzCommandKind kind);

struct PtzCommand {
    float pan = 0, tilt = 0, zoom = 0;
    uint8_t duration = 2;  // seconds: 1..10 for move, 2 otherwise
    float focus_speed = 0;
    float iris_step = 0;
    float cx = 0, cy = 0, w = 0, h = 0;
    PtzCommandKind kind = PtzCommandKind::stop;
    bool on = false;
    uint8_t name_len = 0;
    char name[64] = {};
    // A stop queued by the camera's own life cycle (pause, reconnect, ...):
    // it stops only the moves the worker recorded, with the session they ran on.
    bool recorded_only = false;
};

// PTZ capabilities as the probe found them; packPtzCaps turns them into PtzCaps.
struct PtzCapabilityRecord {
    uint32_t max_presets = 0;
    bool continuous_pan_tilt = false;
    bool continuous_zoom = false;
    bool absolute_pan_tilt = false;
    bool absolute_zoom = false;
    bool relative_pan_tilt = false;
    bool relative_zoom = false;
    bool home = false;
};

struct ControlState {
    uint64_t ptz_token_index = 0;
    std::condition_variable cond;
    std::deque<PtzCommand> queue;
    ThreadHandle worker;
    std::string imaging_address;
    std::mutex lock;  // guards every field of ControlState
    int64_t clock_offset = 0;
    std::string video_source_token;
    std::string ptz_address, user_name, password;
    std::vector<std::string> ptz_profile_tokens;
    PtzCapabilityRecord caps;
    float az_pan_span = 0, az_tilt_span = 0, az_zoom_min = -1.0f, az_zoom_max = 0;
    float iris_level = 0.5f;
    bool dahua = false;
    bool accepting = false;
    bool invert_tilt = false;
    bool exit_requested = false;
    bool invert_pan = false;
    bool focus_move = false, relative_focus = false, auto_focus_mode = false, iris = false;
    bool auto_focus_on = false;
    // Credentials and clock offset of the connect that found the imaging
    // service; imaging requests are signed with these whatever the PTZ uses.
    std::string imaging_user_name, imaging_password;
    int64_t imaging_clock_offset = 0;
    // Bumped whenever the connect credentials change, so the worker can log out.
    uint64_t generation = 0;
    // Set by the worker when its exit work (last stops, logout) is done.
    bool worker_exited = false;
};

struct MediaProfile {
    std::string token;               // exactly as written in the XML
    std::string name;                // entity-decoded; the token when there is no Name
    std::string video_source_token;  // empty = none
    bool has_video_source_token = false;
    bool has_ptz = false;
};

// Where a camera stands in its life cycle (see core/camera_lifecycle.h).
enum class CameraLife : uint8_t { idle = 0, connecting = 1, streaming = 2, paused = 3, deleted = 4 };

struct CameraObject {
    // The life lock: every change of the wish (wanted, in_view, deleted,
    // stop_requested) and of life is made under it, and so is every start of a
    // stream and every publication of controls, after checking the wish.
    std::mutex life_lock;
    CameraLife life = CameraLife::idle;          // life lock
    std::atomic<StreamState*> current{nullptr};  // owned, never null
    StreamState* pending = nullptr;              // object lock
    std::vector<StreamState*> retired;           // object lock
    ControlState control;
    std::mutex lock;  // the object lock
    std::vector<MediaProfile> profiles;
    uint64_t chosen_profile = 0;
    ThreadHandle connect_worker;
    std::atomic<int32_t> stream_override{-1};
    CameraRecord record_copy{};
    // The wish and the attempt's requests: read anywhere, changed under the
    // life lock (tests aside); a decision to start or publish reads them there.
    std::atomic<bool> connecting{false};
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> config_changed{false};
    std::atomic<bool> focus_view{false};
    std::atomic<bool> wanted{false};
    std::atomic<bool> deleted{false};
    std::atomic<bool> in_view{true};
    uint8_t ptz_protocol = 0;
    bool record_copy_valid = false;
    bool hold_zoom_logged = false;
    bool keep_stream = false;
};
