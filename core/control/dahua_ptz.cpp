/*
 * Turns per-axis velocities into Dahua RPC2 direction codes and speeds 1..8, merges pan and tilt
 * into one direction, and builds the JSON parameters of ptz.start and ptz.stop. logDahuaResult
 * maps a refused call to RpcFailed, the error the dispatch layer reads as "the device answered".
 */
#include "core/control/dahua_ptz.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/core_log.h"

std::string dahuaPtzParams(std::string_view code, uint64_t arg1, uint64_t arg2) {
    std::string p;
    p.reserve(56);
    p += "{\"code\":\"";
    // The code is inserted without JSON escaping; every caller shown passes one of the constant
    // direction codes.
    p += code;
    p += "\",\"arg1\":";
    p += std::to_string(arg1);
    p += ",\"arg2\":";
    p += std::to_string(arg2);
    p += ",\"arg3\":0,\"arg4\":0}";
    return p;
}

DahuaDirection dahuaPanTiltDirection(const char* pan, uint8_t pan_speed, const char* tilt, uint8_t tilt_speed) {
    if (!pan && !tilt) return {};
    if (!tilt) return {pan, pan_speed, pan_speed};
    if (!pan) return {tilt, tilt_speed, tilt_speed};
    // In a diagonal, any pan other than "Left" counts as right, and any tilt other than "Up" as
    // down.
    const bool left = std::string_view(pan) == "Left";
    const bool up = std::string_view(tilt) == "Up";
    const char* code = left ? (up ? "LeftUp" : "LeftDown") : (up ? "RightUp" : "RightDown");
    // Pan "Left" at 5 with tilt "Up" at 3 gives {"LeftUp", 3, 5}.
    return {code, tilt_speed, pan_speed};
}

const char* dahuaDirectionCode(DahuaAxis axis, float v) {
    // -0.0 compares equal to 0, so it is no move as well.
    if (std::isnan(v) || v == 0) return nullptr;
    bool positive = v > 0;
    switch (axis) {
        case DahuaAxis::pan: return positive ? "Right" : "Left";
        case DahuaAxis::tilt: return positive ? "Up" : "Down";
        case DahuaAxis::zoom: return positive ? "ZoomTele" : "ZoomWide";
    }
    return nullptr;
}

uint8_t dahuaSpeed(float v) {
    if (std::isnan(v)) return 1;
    double m = std::min(std::fabs(static_cast<double>(v)), 1.0);
    // lround rounds halves away from zero: 0.5 gives 1 + 4 = 5, -0.2 gives 1 + 1 = 2, and 1.0 or
    // more gives 8.
    return static_cast<uint8_t>(1 + std::lround(7.0 * m));
}

Status logDahuaResult(bool result, const char* name) {
    if (result) return {};
    coreLog("[dahua] %s failed", name);
    return CoreError::RpcFailed;
}

void logDahuaStop(int32_t camera, std::string_view code) {
    coreLog("[ptz] camera %d: dahua stop %.*s", camera, static_cast<int>(code.size()), code.data());
}

Status dahuaPtzStop(DahuaSession& session, const DahuaDirection& d) {
    auto reply = dahuaCall(session, "/RPC2", "ptz.stop", dahuaPtzParams(d.code, d.arg1, d.arg2));
    if (!reply) return reply.error();
    return logDahuaResult(reply->result, "ptz.stop");
}
