#include "core/control/command_dispatch.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/control/area_zoom.h"
#include "core/control/control_text.h"
#include "core/control/dahua_dispatch.h"
#include "core/control/imaging_commands.h"
#include "core/control/onvif_ptz_requests.h"
#include "core/control/slew_settle.h"
#include "core/core_log.h"

namespace {
constexpr float ABSOLUTE_MOVE_STEP = 0.3f;
constexpr float ABSOLUTE_ZOOM_STEP = 0.12f;
constexpr float NUDGE_ABSOLUTE_STEP = 0.08f;
constexpr float NUDGE_ZOOM_STEP = 0.05f;
constexpr float NUDGE_RELATIVE_STEP = 0.05f;
constexpr float NUDGE_RELATIVE_ZOOM_STEP = 0.04f;
constexpr uint32_t FALLBACK_TIMEOUT_MS = 1000;

bool isImagingKind(PtzCommandKind k) {
    return k == PtzCommandKind::focus_move || k == PtzCommandKind::focus_stop || k == PtzCommandKind::focus_auto ||
           k == PtzCommandKind::iris_step;
}

std::string_view commandName(const PtzCommand& c) {
    return std::string_view(c.name, c.name_len > sizeof c.name ? sizeof c.name : c.name_len);
}

// One execution of a kind against one profile token.
struct OnvifKindRun {
    CameraObject* object;
    int32_t camera;
    const PtzSession& s;
    const PtzCommand& cmd;
    OnvifTarget target;
    float pan, tilt, zoom;  // after inversion

    Status run(std::string_view token) const;
    Status move(std::string_view token) const;
    Status nudge(std::string_view token) const;
    Status nudgePanTilt(std::string_view token) const;
    Status nudgeZoom(std::string_view token) const;
    Status areaZoom(std::string_view token) const;
    Status continuousPulse(std::string_view token, float p, float t, float z) const;
};

Status OnvifKindRun::run(std::string_view token) const {
    switch (cmd.kind) {
        case PtzCommandKind::move: return move(token);
        case PtzCommandKind::nudge: return nudge(token);
        case PtzCommandKind::home: return ptzGotoHome(target, token);
        case PtzCommandKind::goto_preset: return ptzGotoPreset(target, token, commandName(cmd));
        case PtzCommandKind::set_preset: return ptzSetPreset(target, token, commandName(cmd));
        case PtzCommandKind::remove_preset: return ptzRemovePreset(target, token, commandName(cmd));
        case PtzCommandKind::zoom_area: return areaZoom(token);
        default: return {};
    }
}

Status OnvifKindRun::move(std::string_view token) const {
    const PtzCapabilityRecord& caps = s.caps;
    bool pt = pan != 0 || tilt != 0;
    bool cont_pt = caps.continuous_pan_tilt && pt;
    bool abs_pt = !caps.continuous_pan_tilt && caps.absolute_pan_tilt && pt;
    bool cont_zoom = caps.continuous_zoom && zoom != 0;
    if (cont_zoom) {
        bool first = false;
        {
            std::lock_guard<std::mutex> guard(object->lock);
            first = !object->hold_zoom_logged;
            object->hold_zoom_logged = true;
        }
        if (first) coreLog("[ptz] camera %d: hold zoom routes via ContinuousMove", camera);
    }
    bool abs_zoom = !cont_zoom && caps.absolute_zoom && zoom != 0;
    if (!cont_pt && !abs_pt && !cont_zoom && !abs_zoom) return {};
    if (abs_pt || abs_zoom) {
        auto p = ptzGetStatus(target, token);
        if (!p) return p.error();
        PtzPosition to = *p;
        if (abs_pt) {
            to.pan = clampPtz(to.pan + pan * ABSOLUTE_MOVE_STEP, -1, 1);
            to.tilt = clampPtz(to.tilt + tilt * ABSOLUTE_MOVE_STEP, -1, 1);
        }
        if (abs_zoom) to.zoom = clampPtz(to.zoom + zoom * ABSOLUTE_ZOOM_STEP, 0, 1);
        Status st = ptzAbsoluteMove(target, token, to, abs_pt, abs_zoom);
        if (!st) return st;
    }
    if (cont_pt || cont_zoom) {
        return ptzContinuousMove(target, token, cont_pt ? pan : 0, cont_pt ? tilt : 0, cont_zoom ? zoom : 0,
                                 1000u * cmd.duration);
    }
    return {};
}

Status OnvifKindRun::continuousPulse(std::string_view token, float p, float t, float z) const {
    Status st = ptzContinuousMove(target, token, p, t, z, static_cast<uint32_t>(NUDGE_PULSE_MS));
    if (!st && st.error() == CoreError::SoapFault) st = ptzContinuousMove(target, token, p, t, z, FALLBACK_TIMEOUT_MS);
    return st;
}

Status OnvifKindRun::nudgePanTilt(std::string_view token) const {
    const PtzCapabilityRecord& caps = s.caps;
    if (caps.continuous_pan_tilt) return continuousPulse(token, pan, tilt, 0);
    if (caps.absolute_pan_tilt) {
        auto p = ptzGetStatus(target, token);
        if (!p) return p.error();
        PtzPosition to = *p;
        to.pan = clampPtz(to.pan + pan * NUDGE_ABSOLUTE_STEP, -1, 1);
        to.tilt = clampPtz(to.tilt + tilt * NUDGE_ABSOLUTE_STEP, -1, 1);
        return ptzAbsoluteMove(target, token, to, true, false);
    }
    if (caps.relative_pan_tilt)
        return ptzRelativeMove(target, token, pan * NUDGE_RELATIVE_STEP, tilt * NUDGE_RELATIVE_STEP, 0);
    return {};
}

Status OnvifKindRun::nudgeZoom(std::string_view token) const {
    const PtzCapabilityRecord& caps = s.caps;
    if (caps.absolute_zoom) {
        auto p = ptzGetStatus(target, token);
        if (!p) return p.error();
        PtzPosition to = *p;
        to.zoom = clampPtz(to.zoom + zoom * NUDGE_ZOOM_STEP, 0, 1);
        return ptzAbsoluteMove(target, token, to, false, true);
    }
    if (caps.continuous_zoom) return continuousPulse(token, 0, 0, zoom);
    if (caps.relative_zoom) return ptzRelativeMove(target, token, 0, 0, zoom * NUDGE_RELATIVE_ZOOM_STEP);
    return {};
}

Status OnvifKindRun::nudge(std::string_view token) const {
    if (pan == 0 && tilt == 0 && zoom == 0) return {};
    if (pan != 0 || tilt != 0) {
        Status st = nudgePanTilt(token);
        if (!st) return st;
    }
    if (zoom != 0) return nudgeZoom(token);
    return {};
}

Status OnvifKindRun::areaZoom(std::string_view token) const {
    if (!s.caps.absolute_pan_tilt || !s.caps.absolute_zoom) return {};
    auto status = ptzGetStatus(target, token);
    if (!status) return status.error();
    AreaZoomRegion region{cmd.cx, cmd.cy, cmd.w, cmd.h};
    AreaZoomTarget t = computeAreaZoom(*status, s.calibration, region, s.invert_pan, s.invert_tilt);
    coreLog("[ptz] camera %d: area zoom -> pan %s tilt %s zoom %s (from %s/%s/%s, spans %s/%s, zoom %s..%sx)", camera,
            fixedDecimals(t.target.pan, 2).c_str(), fixedDecimals(t.target.tilt, 2).c_str(),
            fixedDecimals(t.target.zoom, 2).c_str(), fixedDecimals(status->pan, 2).c_str(),
            fixedDecimals(status->tilt, 2).c_str(), fixedDecimals(status->zoom, 2).c_str(),
            fixedDecimals(t.pan_span, 2).c_str(), fixedDecimals(t.tilt_span, 2).c_str(),
            fixedDecimals(t.zoom_min, 0).c_str(), fixedDecimals(t.zoom_max, 0).c_str());
    return ptzAbsoluteMove(target, token, t.target, true, t.with_zoom);
}

void storeTokenIndex(CameraObject* object, int32_t camera, uint64_t index) {
    {
        std::lock_guard<std::mutex> guard(object->control.lock);
        if (index < object->control.ptz_profile_tokens.size()) object->control.ptz_token_index = index;
    }
    coreLog("[ptz] camera %d: profile token %llu accepts PTZ commands; using it from now on", camera,
            static_cast<unsigned long long>(index));
}

float invertIf(bool invert, float v) { return invert ? -v : v; }
}  // namespace

Status runOnvifPtzCommand(CameraObject* object, int32_t camera, const PtzSession& s, const PtzCommand& cmd,
                          CommandWorkerState& state) {
    const auto& tokens = s.ptz_profile_tokens;
    if (tokens.empty()) {  // no PTZ profile token: nothing may be sent
        return cmd.kind == PtzCommandKind::stop ? Status{} : Status{CoreError::NoPtz};
    }
    const size_t count = tokens.size();
    size_t index = s.ptz_token_index < count ? static_cast<size_t>(s.ptz_token_index) : count - 1;
    OnvifTarget target = ptzTarget(s);

    if (cmd.kind == PtzCommandKind::stop) {
        Status st = ptzStop(target, tokens[index], s.caps.continuous_pan_tilt, s.caps.continuous_zoom);
        if (!st) {
            coreLog("[ptz] camera %d: stop faulted (%s); camera-side timeout bounds the move", camera,
                    coreErrorName(st.error()));
        }
        return {};
    }
    bool manual = cmd.kind == PtzCommandKind::move || cmd.kind == PtzCommandKind::nudge ||
                  cmd.kind == PtzCommandKind::zoom_area;
    if (state.slew_pending && manual) {
        waitForSlewSettle(camera, target, tokens[index]);
        state.slew_pending = false;
    }

    OnvifKindRun run{object, camera, s, cmd, target, invertIf(s.invert_pan, cmd.pan),
                     invertIf(s.invert_tilt, cmd.tilt), cmd.zoom};
    size_t i = index;
    Status st = run.run(tokens[i]);
    for (size_t attempts = 1; !st && st.error() == CoreError::SoapFault && attempts < count; ++attempts) {
        i = (i + 1) % count;
        st = run.run(tokens[i]);
    }
    if (!st) return st;
    if (i != s.ptz_token_index) storeTokenIndex(object, camera, i);
    if (cmd.kind == PtzCommandKind::home || cmd.kind == PtzCommandKind::goto_preset ||
        cmd.kind == PtzCommandKind::zoom_area)
        state.slew_pending = true;
    return {};
}

Status runPtzCommand(CameraObject* object, int32_t camera, const PtzSession& s, const PtzCommand& cmd,
                     CommandWorkerState& state) {
    PtzCommand c = cmd;
    c.kind = static_cast<PtzCommandKind>(static_cast<uint8_t>(cmd.kind) & 0x0F);
    if (isImagingKind(c.kind)) return imagingRequest(object, camera, c, s, state);
    if (static_cast<uint8_t>(c.kind) > static_cast<uint8_t>(PtzCommandKind::iris_step)) return {};
    if (s.dahua) return runDahuaCommand(camera, s, c, state);
    return runOnvifPtzCommand(object, camera, s, c, state);
}
