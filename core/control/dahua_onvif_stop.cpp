#include "core/control/dahua_onvif_stop.h"

#include "core/control/onvif_ptz_requests.h"
#include "core/control/ptz_session.h"
#include "core/core_log.h"

DahuaOnvifStop dahuaOnvifStopOf(const PtzSession& s) {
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
    Status s = ptzStop(target.client, target.token, pan_tilt, !pan_tilt);
    if (s) {
        coreLog("[ptz] camera %d: dahua stop %s %s; the ONVIF Stop stopped the camera", camera, code, why);
        return {};
    }
    coreLog("[ptz] camera %d: dahua stop %s %s; the ONVIF Stop failed too (%s); the move stays recorded", camera, code,
            why, coreErrorName(s.error()));
    return s;
}
