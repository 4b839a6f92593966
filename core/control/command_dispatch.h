#pragma once
// Executes one queued command: focus and iris go to the imaging service, PTZ
// commands to the session's back end (Dahua RPC2 or the ONVIF PTZ service).

#include <cstdint>

#include "core/control/ptz_session.h"
#include "foundation/core_error.h"
#include "core/runtime_records.h"

Status runPtzCommand(CameraObject* object, int32_t camera, const PtzSession& session, const PtzCommand& command,
                     CommandWorkerState& state);
