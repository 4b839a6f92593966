#include "core/control/dahua_dispatch.h"

#include <string>
#include <string_view>

#include "core/control/control_clock.h"
#include "core/control/control_text.h"
#include "core/control/dahua_ptz.h"
#include "core/core_log.h"

namespace {
const char* const kKeepAliveParams = "{\"timeout\":300,\"action\":true}";

// The session is gone (or cannot be trusted): the next command logs in again.
// Recorded moves stay so that they are still stopped.
void dropSession(CommandWorkerState& st) {
    st.dahua_session.session.reset();
    st.session_open = false;
    st.dahua_zoom_disabled = false;
}

Status keepAliveCall(CommandWorkerState& st) {
    auto reply = dahuaCall(st.dahua_session, "/RPC2", "global.keepAlive", kKeepAliveParams);
    if (!reply) return reply.error();
    return logDahuaResult(reply->result, "keepAlive");
}

// After a failed call: a transport error means the device or session is gone;
// a refused call is checked with a keep-alive, and only a session that still
// answers is kept. Returns true when the session is still good.
bool sessionSurvives(CommandWorkerState& st, CoreError e) {
    if (!st.session_open) return false;
    bool answering = (e == CoreError::RpcFailed || e == CoreError::MalformedResponse) && keepAliveCall(st).ok();
    if (!answering) dropSession(st);
    return answering;
}

Status login(int32_t camera, CommandWorkerState& st) {
    int64_t now = controlNowMs();
    if (st.login_retry_at_ms != 0 && now < st.login_retry_at_ms) return st.last_login_error;
    st.dahua_session.session.reset();
    st.dahua_session.next_id = 1;
    Status s = dahuaLogin(st.dahua_session);
    if (!s) {
        st.dahua_session.session.reset();
        st.login_retry_at_ms = controlNowMs() + DAHUA_LOGIN_RETRY_MS;
        st.last_login_error = s.error();
        return s;
    }
    st.login_retry_at_ms = 0;
    st.session_open = true;
    st.last_activity_ms = controlNowMs();
    coreLog("[ptz] camera %d: Dahua RPC session established", camera);
    return {};
}

bool sameClient(const DahuaSession& d, const PtzSession& s) {
    return d.address == s.address && d.username == s.user_name && d.password == s.password;
}

Status ensureSession(int32_t camera, const PtzSession& s, CommandWorkerState& st) {
    if (!sameClient(st.dahua_session, s)) {
        if (st.session_open || st.anyActiveMove()) dahuaShutdown(camera, st, false);
        st.dahua_session = newDahuaClient(s.address, s.user_name, s.password);
        st.login_retry_at_ms = 0;
    }
    if (st.session_open) return {};
    return login(camera, st);
}

// Stops the move recorded on one axis; on success forgets it.
Status stopAxis(int32_t camera, CommandWorkerState& st, int axis, const char* label) {
    DahuaActiveMove& m = st.active_moves[axis];
    Status s = dahuaPtzStop(st.dahua_session, m.code, m.speed);
    if (!s) return s;
    if (label)
        coreLog("[ptz] camera %d: dahua %s stop %s", camera, label, m.code);
    else
        logDahuaStop(camera, m.code);
    m = DahuaActiveMove{};
    return {};
}

Status startAxis(int32_t camera, CommandWorkerState& st, int axis, const char* code, uint8_t speed) {
    auto reply = dahuaCall(st.dahua_session, "/RPC2", "ptz.start", dahuaPtzParams(code, speed));
    Status s = reply ? logDahuaResult(reply->result, "ptz.start") : Status{reply.error()};
    if (!s) return s;
    coreLog("[ptz] camera %d: dahua start %s speed %u", camera, code, static_cast<unsigned>(speed));
    st.active_moves[axis] = {code, speed};
    return {};
}

Status moveOrNudge(int32_t camera, const PtzSession& s, const PtzCommand& cmd, CommandWorkerState& st) {
    bool nudge = cmd.kind == PtzCommandKind::nudge;
    st.nudge_deadline_ms = nudge ? controlNowMs() + NUDGE_PULSE_MS : 0;
    const float v[3] = {s.invert_pan ? -cmd.pan : cmd.pan, s.invert_tilt ? -cmd.tilt : cmd.tilt, cmd.zoom};
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == 2 && st.dahua_zoom_disabled) continue;
        const char* code = dahuaDirectionCode(static_cast<DahuaAxis>(axis), v[axis]);
        uint8_t speed = dahuaSpeed(v[axis]);
        DahuaActiveMove& m = st.active_moves[axis];
        if (m.code && code && std::string_view(m.code) == code && m.speed == speed) continue;
        if (m.code) {
            Status stop = stopAxis(camera, st, axis, nullptr);
            if (!stop) {
                st.last_activity_ms = controlNowMs();
                sessionSurvives(st, stop.error());
                return stop;
            }
        }
        if (!code) continue;
        Status start = startAxis(camera, st, axis, code, speed);
        if (start) continue;
        bool alive = sessionSurvives(st, start.error());
        if (axis == 2 && alive && start.error() == CoreError::RpcFailed) {
            st.dahua_zoom_disabled = true;
            coreLog("[ptz] camera %d: Dahua zoom rejected (%s); disabling zoom for this session", camera,
                    coreErrorName(start.error()));
            continue;
        }
        st.last_activity_ms = controlNowMs();
        return start;
    }
    st.last_activity_ms = controlNowMs();
    return {};
}

Status stopAll(int32_t camera, CommandWorkerState& st) {
    for (int axis = 0; axis < 3; ++axis) {
        if (!st.active_moves[axis].code) continue;
        Status s = stopAxis(camera, st, axis, nullptr);
        if (!s) {
            st.last_activity_ms = controlNowMs();
            sessionSurvives(st, s.error());
            return s;
        }
    }
    st.last_activity_ms = controlNowMs();
    return {};
}

Status gotoPreset(int32_t camera, const PtzCommand& cmd, CommandWorkerState& st) {
    std::string_view token(cmd.name, cmd.name_len > sizeof cmd.name ? sizeof cmd.name : cmd.name_len);
    auto n = parseNumberRule(token);
    if (!n) {
        coreLog("[ptz] camera %d: preset token \"%.*s\" is not an RPC2 preset number", camera,
                static_cast<int>(token.size()), token.data());
        st.last_activity_ms = controlNowMs();
        return {};
    }
    std::string params = "{\"code\":\"Preset\",\"arg1\":" + std::to_string(*n) + ",\"arg2\":0,\"arg3\":0,\"arg4\":0}";
    auto reply = dahuaCall(st.dahua_session, "/RPC2", "ptz.start", params);
    Status s = reply ? logDahuaResult(reply->result, "ptz.start(Preset)") : Status{reply.error()};
    st.last_activity_ms = controlNowMs();
    if (!s) {
        sessionSurvives(st, s.error());
        return s;
    }
    coreLog("[ptz] camera %d: dahua goto preset %u", camera, *n);
    return {};
}
}  // namespace

Status runDahuaCommand(int32_t camera, const PtzSession& s, const PtzCommand& cmd, CommandWorkerState& st) {
    Status session = ensureSession(camera, s, st);
    if (!session) return session;
    switch (cmd.kind) {
        case PtzCommandKind::move:
        case PtzCommandKind::nudge: return moveOrNudge(camera, s, cmd, st);
        case PtzCommandKind::stop: return stopAll(camera, st);
        case PtzCommandKind::goto_preset: return gotoPreset(camera, cmd, st);
        default:
            coreLog("[ptz] camera %d: %s not supported by the Dahua RPC backend", camera, ptzCommandKindName(cmd.kind));
            st.last_activity_ms = controlNowMs();
            return {};
    }
}

void dahuaStopActiveMoves(int32_t camera, CommandWorkerState& st, const char* label) {
    st.nudge_deadline_ms = 0;
    if (!st.session_open && !login(camera, st)) return;
    for (int axis = 0; axis < 3 && st.session_open; ++axis) {
        if (!st.active_moves[axis].code) continue;
        Status s = stopAxis(camera, st, axis, label);
        if (!s) {
            coreLog("[ptz] camera %d: watchdog stop failed (%s)", camera, coreErrorName(s.error()));
            sessionSurvives(st, s.error());
        }
    }
}

Status dahuaStopMoves(int32_t camera, CommandWorkerState& st) {
    if (!st.session_open) {
        Status s = login(camera, st);
        if (!s) return s;
    }
    return stopAll(camera, st);
}

void dahuaKeepAlive(int32_t camera, CommandWorkerState& st) {
    Status s = keepAliveCall(st);
    if (s) return;
    coreLog("[ptz] camera %d: Dahua keepalive failed (%s)", camera, coreErrorName(s.error()));
    dropSession(st);
}

void dahuaShutdown(int32_t camera, CommandWorkerState& st, bool log_closed) {
    // A move recorded on a dropped session is still stopped when a login works.
    if (!st.session_open && st.anyActiveMove() && !st.dahua_session.address.empty()) (void)login(camera, st);
    if (st.session_open) {
        for (int axis = 0; axis < 3; ++axis) {
            if (st.active_moves[axis].code) (void)stopAxis(camera, st, axis, nullptr);
        }
        dahuaLogout(st.dahua_session);
        if (log_closed) coreLog("[ptz] camera %d: Dahua RPC session closed", camera);
    }
    freeDahuaClient(st.dahua_session);
    st.dahua_session = DahuaSession{};
    st.session_open = false;
    for (auto& m : st.active_moves) m = DahuaActiveMove{};
    st.nudge_deadline_ms = 0;
    st.dahua_zoom_disabled = false;
    st.login_retry_at_ms = 0;
}
