/*
 * Carries out focus and iris commands against a camera's imaging service, choosing per command
 * among continuous pulses, a relative step, Stop and SetImagingSettings. imagingRequest dispatches
 * on the command kind. focusMove and focusStop read and write worker state that outlives one
 * command: the time of the last focus move and whether the camera refused Stop.
 * stopRecentFocusMove uses that same state with the last session to stop a move that may still be
 * running. Auto focus and iris values go into the camera's control record, under its lock, only
 * after the camera accepts them.
 */
#include "core/control/imaging_commands.h"

#include <algorithm>
#include <cmath>

#include "foundation/monotonic_clock.h"
#include "core/control/control_text.h"
#include "core/control/imaging_requests.h"
#include "core/core_log.h"

namespace {
// Two focus moves closer together than this count as a held button. For example, moves at t=0 and
// t=400 ms: 400 < 501, so the second one gets the hold pulse.
constexpr int64_t FOCUS_HOLD_GAP_MS = 501;
constexpr uint32_t FOCUS_HOLD_PULSE_MS = 300;
constexpr uint32_t FOCUS_TAP_PULSE_MS = 150;
constexpr uint32_t FOCUS_WHOLE_SECOND_MS = 1000;

// A focus speed that means no motion (0 or not finite), as for PTZ velocities.
bool noMotion(float speed) { return !std::isfinite(speed) || speed == 0; }

// Keeps only the outcome of a call and drops the reply body, so request calls can be chained as
// plain statuses.
Status discard(Result<std::string> r) { return r ? Status{} : Status{r.error()}; }

// A continuous focus pulse; a camera that faults on the fractional time-out
// gets the same move with a whole second.
Status focusPulse(int32_t camera, const OnvifClient& c, const std::string& token, float speed, uint32_t ms) {
    Status s = focusContinuousMove(c, token, speed, ms);
    // Only a SOAP fault leads to the whole-second retry; success and transport errors are returned
    // unchanged.
    if (s || s.error() != CoreError::SoapFault) return s;
    coreLog("[imaging] camera %d: fractional focus timeout rejected; using 1s pulse", camera);
    return focusContinuousMove(c, token, speed, FOCUS_WHOLE_SECOND_MS);
}

Status focusMove(int32_t camera, const OnvifClient& c, const PtzSession& s, const PtzCommand& cmd,
                 CommandWorkerState& st) {
    if (noMotion(cmd.focus_speed)) return {};
    int64_t now = monotonicMs();
    // The previous move's time is read here before it is overwritten on the next line, so the gap
    // is measured between consecutive moves.
    bool held = st.had_focus_move && now - st.last_focus_move_ms < FOCUS_HOLD_GAP_MS;
    st.last_focus_move_ms = now;
    st.had_focus_move = true;
    const std::string& token = s.video_source_token;
    if (held) return focusPulse(camera, c, token, cmd.focus_speed, FOCUS_HOLD_PULSE_MS);
    // A first tap without relative focus support becomes a short continuous pulse instead.
    if (!s.relative_focus) return focusPulse(camera, c, token, cmd.focus_speed, FOCUS_TAP_PULSE_MS);
    Status tap = discard(onvifCall(c, focusRelativeRequest(token, cmd.focus_speed)));
    // A relative step refused with a SOAP fault falls back to a tap-length continuous pulse; any
    // other error is returned as it is.
    if (!tap && tap.error() == CoreError::SoapFault) tap = focusContinuousMove(c, token, cmd.focus_speed, FOCUS_TAP_PULSE_MS);
    if (tap) coreLog("[imaging] camera %d: focus tap (relative step)", camera);
    return tap;
}

Status focusStop(int32_t camera, const OnvifClient& c, const PtzSession& s, CommandWorkerState& st) {
    // Once the camera has faulted on Stop, no Stop is sent again while this worker state lives;
    // focus moves then end at their pulse timeout.
    if (st.imaging_stop_unsupported) return {};
    Status stop = discard(onvifCall(c, imagingStopRequest(s.video_source_token)));
    if (stop || stop.error() != CoreError::SoapFault) return stop;
    st.imaging_stop_unsupported = true;
    coreLog("[imaging] camera %d: Stop unsupported; focus moves end with their timeout", camera);
    return {};
}

Status focusAuto(CameraObject* object, int32_t camera, const OnvifClient& c, const PtzSession& s,
                 const PtzCommand& cmd) {
    Status set = discard(onvifCall(c, autoFocusRequest(s.video_source_token, cmd.on)));
    if (!set) return set;
    {
        // The stored flag changes only after the camera accepted the setting, so a failed call
        // leaves the old state in place.
        MutexLock guard(object->control.lock);
        object->control.auto_focus_on = cmd.on;
    }
    coreLog("[imaging] camera %d: auto focus %s", camera, cmd.on ? "on" : "off");
    return {};
}

Status irisStep(CameraObject* object, int32_t camera, const OnvifClient& c, const PtzSession& s,
                const PtzCommand& cmd) {
    if (!s.iris) {
        coreLog("[imaging] camera %d: %s not supported (the camera reported no iris control)", camera,
                ptzCommandKindName(PtzCommandKind::iris_step));
        return {};
    }
    float current;
    auto settings = getImagingSettings(c, s.video_source_token);
    // The starting level is the camera's own reading when available, otherwise the last level
    // stored after a successful set.
    if (settings && settings->has_iris) {
        current = settings->iris_level;
    } else {
        MutexLock guard(object->control.lock);
        current = object->control.iris_level;
    }
    // A non-finite step becomes 0, and the sum is clamped to [0, 1]; for example, 0.95 plus 0.1
    // gives 1.0.
    float step = std::isfinite(cmd.iris_step) ? cmd.iris_step : 0.0f;
    float next = std::clamp(current + step, 0.0f, 1.0f);
    Status set = discard(onvifCall(c, irisRequest(s.video_source_token, next)));
    if (!set) return set;
    {
        MutexLock guard(object->control.lock);
        object->control.iris_level = next;
    }
    coreLog("[imaging] camera %d: iris %s -> %s", camera, fixedDecimals(current, 2).c_str(),
            fixedDecimals(next, 2).c_str());
    return {};
}
}  // namespace

Status imagingRequest(CameraObject* object, int32_t camera, const PtzCommand& cmd, const PtzSession& s,
                      CommandWorkerState& st) {
    // Without an imaging address or a video source token, every imaging command is accepted and
    // ignored.
    if (s.imaging_address.empty() || s.video_source_token.empty()) return {};
    OnvifClient c = imagingTarget(s);
    switch (cmd.kind) {
        case PtzCommandKind::focus_move: return focusMove(camera, c, s, cmd, st);
        case PtzCommandKind::focus_stop: return focusStop(camera, c, s, st);
        case PtzCommandKind::focus_auto: return focusAuto(object, camera, c, s, cmd);
        case PtzCommandKind::iris_step: return irisStep(object, camera, c, s, cmd);
        default: return {};
    }
}

void stopRecentFocusMove(int32_t camera, CommandWorkerState& st) {
    const PtzSession& s = st.last_session;
    // Acts only when a focus move went out at most 1000 ms ago; older moves have already ended
    // through their own timeouts.
    if (!st.had_focus_move || monotonicMs() - st.last_focus_move_ms > FOCUS_WHOLE_SECOND_MS) return;
    if (!s.valid || s.imaging_address.empty() || s.video_source_token.empty()) return;
    // Cleared before the stop is sent, so a failed stop is not repeated for the same move.
    st.had_focus_move = false;
    Status stop = focusStop(camera, imagingTarget(s), s, st);
    if (!stop) coreLog("[imaging] camera %d: focus stop failed (%s)", camera, coreErrorName(stop.error()));
}
