/*
 * Builds the ONVIF fallback target from a command's session and uses it to end one Dahua channel.
 * It sends an ONVIF Stop for that channel first, then, if the Stop fails, a zero-velocity
 * ContinuousMove that ends by itself after a second. If either works, it is logged and reported as
 * success. With no known target the result is RpcFailed, so the caller keeps the move recorded.
 */
#include "core/control/dahua_onvif_stop.h"

#include "core/control/onvif_ptz_requests.h"
#include "core/control/ptz_session.h"
#include "core/core_log.h"

namespace {
// The zero-velocity move ends by itself this soon, should the camera take
// it as a move.
constexpr uint32_t ZERO_MOVE_TIMEOUT_MS = 1000;
}  // namespace

DahuaOnvifStop dahuaOnvifStopOf(const PtzSession& s) {
    // Both the address and the token are needed; otherwise the target is empty and known() is
    // false.
    if (s.onvif_stop_address.empty() || s.onvif_stop_token.empty()) return {};
    return {{s.onvif_stop_address, s.user_name, s.password, s.onvif_stop_clock_offset}, s.onvif_stop_token};
}

Status dahuaStopByOnvif(int32_t camera, const DahuaOnvifStop& target, bool pan_tilt, const char* code,
                        const char* why) {
    if (!target.known()) {
        coreLog("[ptz] camera %d: dahua stop %s %s; no ONVIF PTZ to fall back on; the move stays recorded", camera,
                code, why);
        return CoreError::RpcFailed;
    }
    // Exactly one of the two stop flags is set: pan/tilt or zoom.
    Status s = ptzStop(target.client, target.token, pan_tilt, !pan_tilt);
    if (s) {
        coreLog("[ptz] camera %d: dahua stop %s %s; the ONVIF Stop stopped the camera", camera, code, why);
        return {};
    }
    const CoreError stop_error = s.error();
    // All three velocities are zero, whichever channel is being stopped.
    s = ptzContinuousMove(target.client, target.token, 0, 0, 0, ZERO_MOVE_TIMEOUT_MS);
    if (s) {
        coreLog("[ptz] camera %d: dahua stop %s %s; the ONVIF Stop failed (%s); a zero-velocity ONVIF move stopped "
                "the camera",
                camera, code, why, coreErrorName(stop_error));
        return {};
    }
    coreLog("[ptz] camera %d: dahua stop %s %s; the ONVIF Stop failed too (%s), and the zero-velocity ONVIF move "
            "(%s); the move stays recorded",
            camera, code, why, coreErrorName(stop_error), coreErrorName(s.error()));
    // The zero move's error is returned; the Stop's error appears only in the log.
    return s;
}
