#pragma once
// PtzSession: the copy of a camera's control data one command runs with, taken
// under the control lock; CommandWorkerState: the worker's private state.

#include <cstdint>
#include <string>
#include <vector>

#include "core/control/area_zoom.h"
#include "core/control/control_transport.h"
#include "core/control/dahua_session.h"
#include "core/core_error.h"
#include "core/runtime_records.h"

constexpr int64_t MOVE_WATCHDOG_MS = 2000;
constexpr int64_t NUDGE_PULSE_MS = 300;
constexpr int64_t DAHUA_KEEPALIVE_MS = 25000;
constexpr int64_t DAHUA_LOGIN_RETRY_MS = 10000;

struct PtzSession {
    std::string address;
    std::string user_name, password;
    std::vector<std::string> ptz_profile_tokens;
    uint64_t ptz_token_index = 0;
    int64_t clock_offset = 0;
    std::string imaging_address;
    std::string video_source_token;
    std::string imaging_user_name, imaging_password;
    int64_t imaging_clock_offset = 0;
    PtzCapabilityRecord caps;
    AreaZoomCal calibration;
    float iris_level = 0.5f;
    bool dahua = false, invert_pan = false, invert_tilt = false;
    bool focus_move = false, relative_focus = false, auto_focus_mode = false, iris = false, auto_focus_on = false;
    bool valid = false;
};

// Builds the session from the control state (caller holds the control lock).
// Invalid when there is no address at all, or nothing usable (no Dahua back
// end, no imaging address, no PTZ profile token).
PtzSession buildPtzSession(const ControlState& control);

// The PTZ service as whom and where the session's PTZ requests go.
OnvifTarget ptzTarget(const PtzSession& s);
// The imaging service, signed with the imaging connect's credentials.
OnvifTarget imagingTarget(const PtzSession& s);

struct DahuaActiveMove {
    const char* code = nullptr;  // a constant direction code, or null
    uint8_t speed = 1;
};

struct CommandWorkerState {
    DahuaSession dahua_session;
    bool session_open = false;
    DahuaActiveMove active_moves[3];  // pan, tilt, zoom
    int64_t last_activity_ms = 0;     // monotonic
    int64_t nudge_deadline_ms = 0;    // monotonic; 0 = none
    int64_t last_focus_move_ms = 0;   // monotonic
    bool had_focus_move = false;
    bool imaging_stop_unsupported = false;
    bool slew_pending = false;
    bool dahua_zoom_disabled = false;
    // After a failed login no new login is tried before this time (monotonic).
    int64_t login_retry_at_ms = 0;
    CoreError last_login_error = CoreError::LoginFailed;

    bool anyActiveMove() const {
        return active_moves[0].code || active_moves[1].code || active_moves[2].code;
    }
};
