#pragma once
// Executes one queued command: focus and iris go to the imaging service, PTZ
// commands to the Dahua RPC2 path or to the ONVIF PTZ service.

#include <cstdint>

#include "core/control/ptz_session.h"
#include "core/core_error.h"
#include "core/runtime_records.h"

Status runPtzCommand(CameraObject* object, int32_t camera, const PtzSession& session, const PtzCommand& command,
                     CommandWorkerState& state);

// The ONVIF PTZ path (also used by tests to drive one kind directly).
Status runOnvifPtzCommand(CameraObject* object, int32_t camera, const PtzSession& session,
                          const PtzCommand& command, CommandWorkerState& state);
