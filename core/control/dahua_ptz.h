#pragma once
// The PTZ calls of the Dahua RPC2 interface: ptz.start / ptz.stop parameters,
// the stop call, the result check, and the direction codes and speeds.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/control/dahua_session.h"
#include "core/core_error.h"

enum class DahuaAxis : uint8_t { pan = 0, tilt = 1, zoom = 2 };

// {"code":"Left","arg1":5,"arg2":0,"arg3":0,"arg4":0}
std::string dahuaPtzParams(std::string_view code, uint64_t arg1);
// The direction code of a velocity on an axis, or null for 0 or NaN.
const char* dahuaDirectionCode(DahuaAxis axis, float velocity);
// 1 + round(7 x min(|v|, 1)), halves away from zero: 1..8.
uint8_t dahuaSpeed(float velocity);

Status logDahuaResult(bool result, const char* name);
void logDahuaStop(int32_t camera, std::string_view code);
Status dahuaPtzStop(DahuaSession& session, std::string_view code, uint8_t speed);
