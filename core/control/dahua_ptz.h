#pragma once
// The PTZ calls of the Dahua RPC2 interface: ptz.start / ptz.stop parameters,
// the stop call, the result check, and the direction codes and speeds.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/control/dahua_session.h"
#include "foundation/core_error.h"

enum class DahuaAxis : uint8_t { pan = 0, tilt = 1, zoom = 2 };

// {"code":"Left","arg1":5,"arg2":5,"arg3":0,"arg4":0}
std::string dahuaPtzParams(std::string_view code, uint64_t arg1, uint64_t arg2);

// One running direction of the device: a pan/tilt code (single or diagonal)
// or a zoom code, with its two speed arguments.
struct DahuaDirection {
    const char* code = nullptr;  // a constant code, or null for none
    uint8_t arg1 = 0, arg2 = 0;
};
// The pan/tilt direction of the two axes: a single code carries its speed in
// arg1 and arg2; a diagonal ("LeftUp", ...) the tilt speed in arg1 and the
// pan speed in arg2. Null code when neither axis moves.
DahuaDirection dahuaPanTiltDirection(const char* pan_code, uint8_t pan_speed, const char* tilt_code,
                                     uint8_t tilt_speed);
// The direction code of a velocity on an axis, or null for 0 or NaN.
const char* dahuaDirectionCode(DahuaAxis axis, float velocity);
// 1 + round(7 x min(|v|, 1)), halves away from zero: 1..8.
uint8_t dahuaSpeed(float velocity);

Status logDahuaResult(bool result, const char* name);
void logDahuaStop(int32_t camera, std::string_view code);
Status dahuaPtzStop(DahuaSession& session, const DahuaDirection& direction);
