#pragma once
// The Dahua RPC2 path of the command worker: login and reuse of the session,
// moves recorded per axis (pan and tilt run as one direction on the device,
// diagonal when both move), stops, keep-alives and logout.

#include <cstdint>
#include <optional>

#include "core/control/dahua_onvif_stop.h"
#include "core/control/dahua_session.h"
#include "core/control/ptz_session.h"
#include "foundation/core_error.h"
#include "core/runtime_records.h"

constexpr int64_t MOVE_WATCHDOG_MS = 2000;
constexpr int64_t DAHUA_KEEPALIVE_MS = 25000;  // when the device gives no interval at login
constexpr int64_t DAHUA_LOGIN_RETRY_MS = 10000;

struct DahuaAxisMove {
    const char* code = nullptr;  // a constant direction code, or null
    uint8_t speed = 1;
};

// The worker's Dahua state (worker thread only).
struct DahuaState {
    DahuaSession dahua_session;
    bool session_open = false;
    DahuaAxisMove active_moves[3];  // pan, tilt, zoom, as running on the device
    int64_t last_activity_ms = 0;   // monotonic
    int64_t nudge_deadline_ms = 0;  // monotonic; 0 = none
    bool dahua_zoom_disabled = false;
    // After a failed login no new login is tried before this time (monotonic).
    int64_t login_retry_at_ms = 0;
    CoreError last_login_error = CoreError::LoginFailed;
    // Where a stop the device refuses goes instead (taken from each command's session).
    DahuaOnvifStop onvif_stop;

    bool anyActiveMove() const {
        return active_moves[0].code || active_moves[1].code || active_moves[2].code;
    }
};

// A PTZ command (not focus or iris) for a camera on the Dahua back end.
Status runDahuaCommand(int32_t camera, const PtzSession& session, const PtzCommand& command, DahuaState& state);

// Stops every recorded move (label "nudge" or "watchdog" in the log lines);
// a stop the device refuses goes to the camera's ONVIF side when it has one
// (its Stop, then a zero-velocity move); a move no way stopped stays recorded. Logs in again first when the
// session was dropped and a login is allowed.
void dahuaStopActiveMoves(int32_t camera, DahuaState& state, const char* label);
// Stops every recorded move now (a stop that arrives while the camera takes
// no commands); the session is the worker's own.
Status dahuaStopMoves(int32_t camera, DahuaState& state);
// Sends the keep-alive; a failure closes the session.
void dahuaKeepAlive(int32_t camera, DahuaState& state);
// How long an idle session may wait for its keep-alive: a quarter below the
// interval the device gave at login, DAHUA_KEEPALIVE_MS when it gave none.
int64_t dahuaKeepAliveMs(const DahuaState& state);
// When the worker has to act without a command, or none.
std::optional<int64_t> dahuaNextDeadline(const DahuaState& state);
// The work due at that time: the watchdog or nudge stop, the keep-alive, or
// (when the camera takes no commands) the shutdown.
void dahuaIdleWork(int32_t camera, DahuaState& state, bool accepting);
// Stops every recorded move (best effort: the Dahua stop, and the ONVIF side
// for what it did not stop), logs out and forgets all Dahua state.
void dahuaShutdown(int32_t camera, DahuaState& state, bool log_closed);
