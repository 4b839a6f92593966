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

#include "boundary/coded_values.h"
#include "boundary/state_records.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"
#include "platform/threads.h"

struct Recorder;  // the recording of a stream; see core/connection/recorder.h

// One software-decoded NV12 picture (row pitch = width, luma then interleaved
// chroma), owned by the stream that made it until on_release_buffer.
struct FrameBuffer {
    uint8_t* data = nullptr;
    std::size_t len = 0;
    std::size_t capacity = 0;  // bytes of picture data allocates room for (len <= capacity)
};

// A stream's NV12 buffers handed back by the GUI, kept for its next frames:
// the stream thread allocates them and frees them (or the teardown does), so
// no thread waits on another's allocator arena on every frame.
struct FramePool {
    FramePool() = default;
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    ~FramePool();

    Mutex mu;
    std::vector<FrameBuffer*> spare GUARDED_BY(mu);
};

enum class StreamRunState : uint8_t { Idle = 0, Running = 1, Stopping = 2 };

// Fields grouped by who may touch them; the clang build checks the GUARDED_BY
// ones (see platform/thread_annotations.h).
struct StreamState {
    // Set before the stream thread starts, read-only after.
    int32_t camera = 0;
    void (*first_frame_callback)(StreamState*) = nullptr;
    void (*failure_callback)(StreamState*) = nullptr;

    // Under lock; cond is woken on every change of state.
    Mutex lock;
    std::condition_variable cond;
    StreamRunState state GUARDED_BY(lock) = StreamRunState::Idle;
    std::string url GUARDED_BY(lock);
    ThreadHandle thread GUARDED_BY(lock);
    std::string record_path GUARDED_BY(lock);
    int32_t record_format GUARDED_BY(lock) = 0;
    bool record_requested GUARDED_BY(lock) = false;
    // The stream thread took the request and is making its recorder: the
    // camera counts as recording from the request to the recorder's end.
    bool record_starting GUARDED_BY(lock) = false;
    Recorder* recorder GUARDED_BY(lock) = nullptr;

    // Under the camera's object lock (CameraObject::lock).
    uint64_t profile = 0;  // the camera's profile this state plays

    // Stream thread only.
    int64_t hw_failed_at_ms = 0;  // monotonic clock

    // Any thread (atomics).
    std::atomic<uint64_t> frames_submitted{0};
    std::atomic<uint64_t> frames_refused{0};  // decoded, not posted: every frame slot was out
    std::atomic<uint64_t> frames_shed{0};     // decoded, not converted: the cell had not shown the last one
    std::atomic<uint64_t> frames_skipped{0};  // not decoded: the tail of a GOP read too late
    std::atomic<uint64_t> frames_broken{0};   // decoded, not shown: the decoder flagged the picture as broken
    std::atomic<uint64_t> pool_misses{0};     // frame buffers allocated because none came back in time
    std::atomic<uint64_t> audio_frames{0};
    std::atomic<uint64_t> audio_send_errors{0};
    std::atomic<int64_t> packet_deadline_ms{0};  // monotonic clock
    std::atomic<uint32_t> frames_in_flight{0};
    std::atomic<bool> interrupted{false};
    std::atomic<bool> hardware_decode{false};
    std::atomic<bool> new_stream{false};
    std::atomic<bool> muted{false};
    std::atomic<bool> first_frame_done{false};
    std::atomic<bool> seamless_candidate{false};
    std::atomic<bool> software_mode{false};
    std::atomic<bool> stop_record_requested{false};

    // Signalled when a frame comes back, so a teardown can wait for the last
    // one; guards no field (frames_in_flight is atomic).
    Mutex release_lock;
    std::condition_variable release_cond;

    FramePool pool;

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

// Every field is under lock; the command worker waits on cond.
struct ControlState {
    Mutex lock;
    std::condition_variable cond;
    ThreadHandle worker GUARDED_BY(lock);
    std::deque<PtzCommand> queue GUARDED_BY(lock);
    bool accepting GUARDED_BY(lock) = false;
    bool exit_requested GUARDED_BY(lock) = false;
    // Set by the worker when its exit work (last stops, logout) is done.
    bool worker_exited GUARDED_BY(lock) = false;
    // Bumped whenever the connect credentials change, so the worker can log out.
    uint64_t generation GUARDED_BY(lock) = 0;

    // What the probes found and the connect set up.
    std::string ptz_address GUARDED_BY(lock);
    std::string user_name GUARDED_BY(lock);
    std::string password GUARDED_BY(lock);
    int64_t clock_offset GUARDED_BY(lock) = 0;
    // The back end the probe chose (PTZ_PROTOCOL_ONVIF or another protocol's value).
    uint8_t backend GUARDED_BY(lock) = PTZ_PROTOCOL_ONVIF;
    std::vector<std::string> ptz_profile_tokens GUARDED_BY(lock);
    uint64_t ptz_token_index GUARDED_BY(lock) = 0;
    // A camera on the Dahua back end that listed its ONVIF media profiles:
    // where (and with which profile token and clock offset) a stop the Dahua
    // device refuses is sent to its ONVIF PTZ service. Empty when it did not.
    std::string onvif_stop_address GUARDED_BY(lock);
    std::string onvif_stop_token GUARDED_BY(lock);
    int64_t onvif_stop_clock_offset GUARDED_BY(lock) = 0;
    PtzCapabilityRecord caps GUARDED_BY(lock);
    float az_pan_span GUARDED_BY(lock) = 0;
    float az_tilt_span GUARDED_BY(lock) = 0;
    float az_zoom_min GUARDED_BY(lock) = -1.0f;
    float az_zoom_max GUARDED_BY(lock) = 0;
    bool invert_pan GUARDED_BY(lock) = false;
    bool invert_tilt GUARDED_BY(lock) = false;

    std::string imaging_address GUARDED_BY(lock);
    std::string video_source_token GUARDED_BY(lock);
    // Credentials and clock offset of the connect that found the imaging
    // service; imaging requests are signed with these whatever the PTZ uses.
    std::string imaging_user_name GUARDED_BY(lock);
    std::string imaging_password GUARDED_BY(lock);
    int64_t imaging_clock_offset GUARDED_BY(lock) = 0;
    float iris_level GUARDED_BY(lock) = 0.5f;
    bool focus_move GUARDED_BY(lock) = false;
    bool relative_focus GUARDED_BY(lock) = false;
    bool auto_focus_mode GUARDED_BY(lock) = false;
    bool iris GUARDED_BY(lock) = false;
    bool auto_focus_on GUARDED_BY(lock) = false;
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

// Fields grouped by who may touch them, in the lock order above.
struct CameraObject {
    // The life lock: every change of the wish (wanted, in_view, deleted,
    // stop_requested) and of life is made under it, and so is every start of a
    // stream and every publication of controls, after checking the wish.
    Mutex life_lock;
    CameraLife life GUARDED_BY(life_lock) = CameraLife::idle;
    // The wish and the attempt's requests: read anywhere, changed under the
    // life lock (tests aside); a decision to start or publish reads them there.
    std::atomic<bool> connecting{false};
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> config_changed{false};
    std::atomic<bool> wanted{false};
    std::atomic<bool> deleted{false};
    std::atomic<bool> in_view{true};
    // A pause the end of a recording owed the camera that its stream thread
    // could not make, its stream being stopped or replaced: set by that
    // thread, taken and made by the next stream thread of the camera that
    // reads a packet (see pauseOutOfViewUnless). Any thread.
    std::atomic<bool> pause_owed{false};

    ControlState control;  // its own lock, taken after the life lock

    // The object lock.
    Mutex lock;
    StreamState* pending GUARDED_BY(lock) = nullptr;
    std::vector<StreamState*> retired GUARDED_BY(lock);
    std::vector<MediaProfile> profiles GUARDED_BY(lock);
    uint64_t chosen_profile GUARDED_BY(lock) = 0;
    ThreadHandle connect_worker GUARDED_BY(lock);
    CameraRecord record_copy GUARDED_BY(lock){};
    bool record_copy_valid GUARDED_BY(lock) = false;
    uint8_t ptz_protocol GUARDED_BY(lock) = 0;
    bool hold_zoom_logged GUARDED_BY(lock) = false;
    bool keep_stream GUARDED_BY(lock) = false;

    // Any thread (atomics). current is owned and never null; it is replaced
    // only under the object lock.
    std::atomic<StreamState*> current{nullptr};
    std::atomic<int32_t> stream_override{-1};
    std::atomic<bool> focus_view{false};
};
