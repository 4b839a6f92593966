#pragma once
// PtzSession: the copy of a camera's control data one command runs with, taken
// under the control lock; CommandWorkerState: the worker's private state.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/control/area_zoom.h"
#include "core/control/control_transport.h"
#include "foundation/core_error.h"
#include "core/runtime_records.h"

constexpr int64_t NUDGE_PULSE_MS = 300;

struct PtzSession {
    std::string address;
    std::string user_name, password;
    std::vector<std::string> ptz_profile_tokens;
    uint64_t ptz_token_index = 0;
    int64_t clock_offset = 0;
    // Dahua back end: the ONVIF PTZ Stop a refused stop falls back to (empty: none).
    std::string onvif_stop_address, onvif_stop_token;
    int64_t onvif_stop_clock_offset = 0;
    std::string imaging_address;
    std::string video_source_token;
    std::string imaging_user_name, imaging_password;
    int64_t imaging_clock_offset = 0;
    PtzCapabilityRecord caps;
    AreaZoomCal calibration;
    float iris_level = 0.5f;
    uint8_t backend = PTZ_PROTOCOL_ONVIF;  // ControlState::backend
    bool invert_pan = false, invert_tilt = false;
    bool focus_move = false, relative_focus = false, auto_focus_mode = false, iris = false, auto_focus_on = false;
    bool valid = false;
};

// Builds the session from the control state (caller holds the control lock).
// Invalid when there is no address at all, or nothing usable (no Dahua back
// end, no imaging address, no PTZ profile token).
PtzSession buildPtzSession(const ControlState& control) REQUIRES(control.lock);

// The PTZ service as whom and where the session's PTZ requests go.
OnvifClient ptzTarget(const PtzSession& s);
// The imaging service, signed with the imaging connect's credentials.
OnvifClient imagingTarget(const PtzSession& s);

class PtzBackend;

// The command worker's own state (worker thread only).
struct CommandWorkerState {
    CommandWorkerState();
    ~CommandWorkerState();
    CommandWorkerState(const CommandWorkerState&) = delete;
    CommandWorkerState& operator=(const CommandWorkerState&) = delete;

    std::unique_ptr<PtzBackend> backend;  // of the last PTZ command; null before the first
    PtzSession last_session;              // the last session a command ran with
    int64_t last_focus_move_ms = 0;       // monotonic
    bool had_focus_move = false;
    bool imaging_stop_unsupported = false;
};

// The worker's back end for a session, made anew (the old one shut down)
// when the session's back end kind changed.
PtzBackend& backendFor(CommandWorkerState& state, int32_t camera, const PtzSession& session);
