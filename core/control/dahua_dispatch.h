#pragma once
// The Dahua RPC2 path of the command dispatch and the worker's handling of its
// session: login and reuse, moves per axis, stops, keep-alives and logout.

#include <cstdint>

#include "core/control/ptz_session.h"
#include "core/core_error.h"
#include "core/runtime_records.h"

// A PTZ command (not focus or iris) for a camera on the Dahua back end.
Status runDahuaCommand(int32_t camera, const PtzSession& session, const PtzCommand& command,
                       CommandWorkerState& state);

// Stops every recorded move (label "nudge" or "watchdog" in the log lines);
// a move whose stop fails stays recorded. Logs in again first when the
// session was dropped and a login is allowed.
void dahuaStopActiveMoves(int32_t camera, CommandWorkerState& state, const char* label);
// Stops every recorded move now (a stop that arrives while the camera takes
// no commands); the session is the worker's own.
Status dahuaStopMoves(int32_t camera, CommandWorkerState& state);
// Sends the keep-alive; a failure closes the session.
void dahuaKeepAlive(int32_t camera, CommandWorkerState& state);
// Stops every recorded move (best effort), logs out and forgets all Dahua state.
void dahuaShutdown(int32_t camera, CommandWorkerState& state, bool log_closed);
