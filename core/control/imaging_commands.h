#pragma once
// Focus and iris commands on the imaging service (any PTZ back end).
#include <cstdint>

#include "core/control/ptz_session.h"
#include "foundation/core_error.h"
#include "core/runtime_records.h"

Status imagingRequest(CameraObject* object, int32_t camera, const PtzCommand& command, const PtzSession& session,
                      CommandWorkerState& state);

// A focus stop while the camera takes no commands: sent with the last session
// when a focus move went out within the last second (its longest pulse).
void stopRecentFocusMove(int32_t camera, CommandWorkerState& state);
