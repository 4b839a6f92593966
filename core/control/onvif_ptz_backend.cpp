// The ONVIF PTZ service back end of the command worker: moves, nudges, home,
// presets and area zoom with the profile token fallback, and a record of the
// continuous moves it started, so a stop (or the end of the worker) knows what
// still runs and does not rest on a single Stop the camera may refuse.
#include <cmath>
#include <string>
#include <string_view>

#include "boundary/coded_values.h"
#include "core/control/area_zoom.h"
#include "foundation/monotonic_clock.h"
#include "core/control/control_text.h"
#include "core/control/onvif_ptz_requests.h"
#include "core/control/ptz_backend.h"
#include "core/control/slew_settle.h"
#include "core/core_log.h"

namespace {
// A stop the camera refused with both tokens is replaced by a zero-velocity
// move that ends by itself this soon; a stop that failed altogether is tried
// again this often while the move may still run.
constexpr uint32_t STOP_MOVE_TIMEOUT_MS = 1000;
constexpr int64_t STOP_RETRY_MS = 300;

// Records a continuous move that the camera accepted; the backend copies it into its own record
// after the command finishes.
struct SentMove {
    float velocity[3] = {0, 0, 0};  // pan, tilt, zoom as sent
    uint32_t timeout_ms = 0;
    bool any = false;
};

// Step per command at full speed for absolute moves: pan and tilt change by speed × 0.3 and zoom
// by speed × 0.12 from the current position.
constexpr float ABSOLUTE_MOVE_STEP = 0.3f;
constexpr float ABSOLUTE_ZOOM_STEP = 0.12f;
constexpr float NUDGE_ABSOLUTE_STEP = 0.08f;
constexpr float NUDGE_ZOOM_STEP = 0.05f;
constexpr float NUDGE_RELATIVE_STEP = 0.05f;
constexpr float NUDGE_RELATIVE_ZOOM_STEP = 0.04f;
constexpr uint32_t FALLBACK_TIMEOUT_MS = 1000;

// The length is capped at the buffer size, so a name_len that is too large cannot read past name;
// the text need not be terminated.
std::string_view commandName(const PtzCommand& c) {
    return std::string_view(c.name, c.name_len > sizeof c.name ? sizeof c.name : c.name_len);
}

// One execution of a kind against one profile token.
struct OnvifKindRun {
    CameraObject* object;
    int32_t camera;
    const PtzSession& s;
    const PtzCommand& cmd;
    OnvifClient target;
    float pan, tilt, zoom;  // after inversion
    SentMove* sent;         // the last continuous move the camera accepted

    Status run(std::string_view token) const;
    Status move(std::string_view token) const;
    Status nudge(std::string_view token) const;
    Status nudgePanTilt(std::string_view token) const;
    Status nudgeZoom(std::string_view token) const;
    Status areaZoom(std::string_view token) const;
    Status continuousPulse(std::string_view token, float p, float t, float z) const;
    Status continuous(std::string_view token, float p, float t, float z, uint32_t ms) const;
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
    // Continuous motion wins over absolute motion for each axis group; absolute pan/tilt is used
    // only when continuous pan/tilt is missing.
    bool pt = pan != 0 || tilt != 0;
    bool cont_pt = caps.continuous_pan_tilt && pt;
    bool abs_pt = !caps.continuous_pan_tilt && caps.absolute_pan_tilt && pt;
    bool cont_zoom = caps.continuous_zoom && zoom != 0;
    if (cont_zoom) {
        bool first = false;
        {
            // The flag lives on the camera object under its lock, so the routing note is logged
            // once per object.
            MutexLock guard(object->lock);
            first = !object->hold_zoom_logged;
            object->hold_zoom_logged = true;
        }
        if (first) coreLog("[ptz] camera %d: hold zoom routes via ContinuousMove", camera);
    }
    bool abs_zoom = !cont_zoom && caps.absolute_zoom && zoom != 0;
    if (!cont_pt && !abs_pt && !cont_zoom && !abs_zoom) return {};
    if (abs_pt || abs_zoom) {
        // Absolute steps are added to the position read with GetStatus. For example, pan 0.9 with
        // speed 0.5 gives 0.9 + 0.15 = 1.05, which is clamped to 1.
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
        // Axes already handled absolutely are sent as 0 here. The timeout is duration seconds ×
        // 1000. A failed absolute move returns before this point, so no continuous move is sent.
        return continuous(token, cont_pt ? pan : 0, cont_pt ? tilt : 0, cont_zoom ? zoom : 0,
                                 1000u * cmd.duration);
    }
    return {};
}

Status OnvifKindRun::continuous(std::string_view token, float p, float t, float z, uint32_t ms) const {
    Status st = ptzContinuousMove(target, token, p, t, z, ms);
    // Only an accepted move is written into *sent, and a later token attempt overwrites it.
    if (st) *sent = SentMove{{p, t, z}, ms, true};
    return st;
}

Status OnvifKindRun::continuousPulse(std::string_view token, float p, float t, float z) const {
    Status st = continuous(token, p, t, z, static_cast<uint32_t>(NUDGE_PULSE_MS));
    // A SOAP fault on the short pulse is retried once with a 1000 ms timeout.
    if (!st && st.error() == CoreError::SoapFault) st = continuous(token, p, t, z, FALLBACK_TIMEOUT_MS);
    return st;
}

Status OnvifKindRun::nudgePanTilt(std::string_view token) const {
    const PtzCapabilityRecord& caps = s.caps;
    // For pan/tilt the order of preference is continuous, then absolute, then relative; zoom below
    // prefers absolute before continuous.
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
    // Pan/tilt goes first; if it fails, zoom is not attempted.
    if (pan == 0 && tilt == 0 && zoom == 0) return {};
    if (pan != 0 || tilt != 0) {
        Status st = nudgePanTilt(token);
        if (!st) return st;
    }
    if (zoom != 0) return nudgeZoom(token);
    return {};
}

Status OnvifKindRun::areaZoom(std::string_view token) const {
    // Needs both absolute pan/tilt and absolute zoom; otherwise the command is ignored and
    // reported as success.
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
        MutexLock guard(object->control.lock);
        // The index is checked against the control record's own token list before it is stored;
        // the log line is written either way.
        if (index < object->control.ptz_profile_tokens.size()) object->control.ptz_token_index = index;
    }
    coreLog("[ptz] camera %d: profile token %llu accepts PTZ commands; using it from now on", camera,
            static_cast<unsigned long long>(index));
}

float invertIf(bool invert, float v) { return invert ? -v : v; }


size_t tokenIndex(const PtzSession& s) {
    const size_t count = s.ptz_profile_tokens.size();
    // An out-of-range stored index falls back to the last token. The list must not be empty,
    // because count - 1 would wrap.
    return s.ptz_token_index < count ? static_cast<size_t>(s.ptz_token_index) : count - 1;
}

class OnvifPtzBackend final : public PtzBackend {
public:
    explicit OnvifPtzBackend(int32_t camera) : camera_(camera) {}
    uint8_t protocol() const override { return PTZ_PROTOCOL_ONVIF; }
    Status run(CameraObject* object, const PtzSession& s, const PtzCommand& cmd) override;
    bool hasRecordedMove() const override;
    Status stopRecordedMoves(const char* why) override;
    std::optional<int64_t> nextDeadline() const override;
    void idleWork(bool accepting) override;
    void shutdown() override;

private:
    Status stop(const PtzSession& s, const char* why);
    Status tryStop(const OnvifClient& target, std::string_view token, const PtzSession& s) const;
    void record(const SentMove& sent);
    void forget();

    int32_t camera_;
    PtzSession last_;              // the last session a command ran with
    float velocity_[3] = {0, 0, 0};  // the recorded move per axis (pan, tilt, zoom)
    int64_t until_ms_ = 0;         // monotonic: when the camera ends it by itself
    int64_t stop_retry_at_ms_ = 0; // monotonic; 0 = no failed stop waiting
    // Set after home, a preset or an area zoom, so that the next manual command first waits for
    // the slew to settle.
    bool slew_pending_ = false;
};

bool OnvifPtzBackend::hasRecordedMove() const {
    if (velocity_[0] == 0 && velocity_[1] == 0 && velocity_[2] == 0) return false;
    // A record counts only while it has a nonzero axis and its timeout has not yet passed.
    return monotonicMs() < until_ms_;
}

void OnvifPtzBackend::record(const SentMove& sent) {
    for (int axis = 0; axis < 3; ++axis) velocity_[axis] = sent.velocity[axis];
    // A new record replaces the old one entirely and cancels any pending stop retry.
    until_ms_ = monotonicMs() + sent.timeout_ms;
    stop_retry_at_ms_ = 0;
}

void OnvifPtzBackend::forget() {
    for (float& v : velocity_) v = 0;
    until_ms_ = 0;
    stop_retry_at_ms_ = 0;
}

Status OnvifPtzBackend::tryStop(const OnvifClient& target, std::string_view token, const PtzSession& s) const {
    // Each axis group is included when the camera supports continuous motion on it or the recorded
    // move used it.
    const bool pan_tilt = s.caps.continuous_pan_tilt || velocity_[0] != 0 || velocity_[1] != 0;
    const bool zoom = s.caps.continuous_zoom || velocity_[2] != 0;
    return ptzStop(target, token, pan_tilt, zoom);
}

// Stop; refused: Stop with the other profile token; refused again: a
// zero-velocity move with a short timeout. The move stays recorded (and the
// stop is tried again) until one of them is taken.
Status OnvifPtzBackend::stop(const PtzSession& s, const char* why) {
    const auto& tokens = s.ptz_profile_tokens;
    // With no tokens there is nothing to stop; the record is kept and success is returned.
    if (tokens.empty()) return {};
    const size_t index = tokenIndex(s);
    OnvifClient target = ptzTarget(s);
    Status st = tryStop(target, tokens[index], s);
    if (st) {
        if (why) coreLog("[ptz] camera %d: stop sent (%s)", camera_, why);
        forget();
        return {};
    }
    if (tokens.size() > 1) {
        // Only the next token, wrapping around, is tried. With three tokens and index 2, the other
        // token is 0.
        const size_t other = (index + 1) % tokens.size();
        st = tryStop(target, tokens[other], s);
        if (st) {
            coreLog("[ptz] camera %d: stop refused with profile token %zu; accepted with token %zu", camera_, index,
                    other);
            forget();
            return {};
        }
    }
    st = ptzContinuousMove(target, tokens[index], 0, 0, 0, STOP_MOVE_TIMEOUT_MS);
    if (st) {
        coreLog("[ptz] camera %d: stop refused; a zero-velocity move stopped the camera", camera_);
        forget();
        return {};
    }
    coreLog("[ptz] camera %d: stop failed (%s); the move stays recorded", camera_, coreErrorName(st.error()));
    // A retry is scheduled only while the recorded move may still be running; the last error is
    // returned.
    stop_retry_at_ms_ = hasRecordedMove() ? monotonicMs() + STOP_RETRY_MS : 0;
    return st;
}

Status OnvifPtzBackend::run(CameraObject* object, const PtzSession& s, const PtzCommand& cmd) {
    // The session is kept even when the command fails, so later stops and shutdown use the latest
    // targets.
    last_ = s;
    const auto& tokens = s.ptz_profile_tokens;
    if (tokens.empty()) {  // no PTZ profile token: nothing may be sent
        // A stop with no tokens succeeds quietly; any other kind fails with NoPtz.
        return cmd.kind == PtzCommandKind::stop ? Status{} : Status{CoreError::NoPtz};
    }
    SentMove sent;
    OnvifKindRun run{object, camera_, s, cmd, ptzTarget(s), invertIf(s.invert_pan, cmd.pan),
                     invertIf(s.invert_tilt, cmd.tilt), cmd.zoom, &sent};
    if (cmd.kind == PtzCommandKind::stop) return stop(s, nullptr);
    const bool still = run.pan == 0 && run.tilt == 0 && run.zoom == 0;
    // A still move turns into a stop only while a recorded move runs; otherwise run() finds no
    // axes and returns success.
    if (cmd.kind == PtzCommandKind::move && still && hasRecordedMove()) return stop(s, "zero-velocity move");
    const size_t count = tokens.size();
    const size_t index = tokenIndex(s);
    bool manual = cmd.kind == PtzCommandKind::move || cmd.kind == PtzCommandKind::nudge ||
                  cmd.kind == PtzCommandKind::zoom_area;
    // The wait happens only before manual motion, so home or a preset sent after another is not
    // delayed.
    if (slew_pending_ && manual) {
        waitForSlewSettle(camera_, run.target, tokens[index]);
        slew_pending_ = false;
    }
    size_t i = index;
    Status st = run.run(tokens[i]);
    // Each token is tried at most once, starting at the preferred one and advancing only on a SOAP
    // fault. With three tokens and index 1, the order is 1, 2, 0.
    for (size_t attempts = 1; !st && st.error() == CoreError::SoapFault && attempts < count; ++attempts) {
        i = (i + 1) % count;
        st = run.run(tokens[i]);
    }
    // Recorded even when the final status is an error, because an earlier part, such as a pan/tilt
    // pulse, may already be moving.
    if (sent.any) record(sent);
    if (!st) return st;
    // Compared with the raw stored index, so an out-of-range index is also rewritten once a token
    // succeeds.
    if (i != s.ptz_token_index) storeTokenIndex(object, camera_, i);
    if (cmd.kind == PtzCommandKind::home || cmd.kind == PtzCommandKind::goto_preset ||
        cmd.kind == PtzCommandKind::zoom_area)
        slew_pending_ = true;
    return {};
}

Status OnvifPtzBackend::stopRecordedMoves(const char* why) {
    if (!hasRecordedMove() || !last_.valid) return {};
    return stop(last_, why);
}

std::optional<int64_t> OnvifPtzBackend::nextDeadline() const {
    // The worker calls idleWork at this time; no deadline means no failed stop is waiting.
    if (stop_retry_at_ms_ == 0) return std::nullopt;
    return stop_retry_at_ms_;
}

void OnvifPtzBackend::idleWork(bool) {
    // Cleared first; stop() sets it again if the retry also fails.
    stop_retry_at_ms_ = 0;
    (void)stopRecordedMoves("retried");
}

// The stop error is dropped because nothing can act on it during shutdown.
void OnvifPtzBackend::shutdown() { (void)stopRecordedMoves("closing"); }
}  // namespace

std::unique_ptr<PtzBackend> makeOnvifPtzBackend(int32_t camera) { return std::make_unique<OnvifPtzBackend>(camera); }
