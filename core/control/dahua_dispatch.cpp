/*
 * Runs PTZ commands for one camera over a Dahua RPC2 session kept in DahuaState. runDahuaCommand
 * first makes sure the session belongs to the command's address and credentials and is logged in,
 * then dispatches moves, stops and presets. Moves are recorded per channel in active_moves:
 * pan/tilt as one device direction, and zoom as another. A channel's record changes only when a
 * start is accepted or a stop succeeds, either by Dahua or by ONVIF. After a failed call,
 * sessionSurvives decides whether the session is kept; a dropped session keeps its recorded moves
 * so the watchdog, the idle work or the shutdown can still stop them. dahuaNextDeadline and
 * dahuaIdleWork drive the watchdog, the nudge stop and the keep-alive between commands.
 */
#include "core/control/dahua_dispatch.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "foundation/monotonic_clock.h"
#include "core/control/control_text.h"
#include "core/control/dahua_ptz.h"
#include "core/core_log.h"

namespace {
const char* const kKeepAliveParams = "{\"timeout\":300,\"action\":true}";
// PAN_TILT covers active_moves[0] and [1]; ZOOM covers active_moves[2].
constexpr int PAN_TILT = 0;  // the channels: one pan/tilt direction and one zoom direction
constexpr int ZOOM = 1;

// The session is gone (or cannot be trusted): the next command logs in again.
// Recorded moves stay so that they are still stopped.
void dropSession(DahuaState& st) {
    // The retry time is left as it is; clearing the zoom flag lets the next session try zoom
    // again.
    st.dahua_session.session.reset();
    st.session_open = false;
    st.dahua_zoom_disabled = false;
}

Status keepAliveCall(DahuaState& st) {
    auto reply = dahuaCall(st.dahua_session, "/RPC2", "global.keepAlive", kKeepAliveParams);
    if (!reply) return reply.error();
    return logDahuaResult(reply->result, "keepAlive");
}

// After a failed call: a transport error means the device or session is gone;
// a refused call is checked with a keep-alive, and only a session that still
// answers is kept. Returns true when the session is still good.
bool sessionSurvives(DahuaState& st, CoreError e) {
    // A session that is already dropped is not probed with a keep-alive.
    if (!st.session_open) return false;
    // RpcFailed (a refusal or a non-200 status) and MalformedResponse (a reply that is not a JSON
    // object) show the device still answers. Any other error, or a keep-alive that fails too,
    // drops the session.
    bool answering = (e == CoreError::RpcFailed || e == CoreError::MalformedResponse) && keepAliveCall(st).ok();
    if (!answering) dropSession(st);
    return answering;
}

Status login(int32_t camera, DahuaState& st) {
    int64_t now = monotonicMs();
    // Within DAHUA_LOGIN_RETRY_MS of a failed login, the stored error comes back with no request:
    // a failure at 5000 ms blocks logins until 15000 ms. A retry time of 0 means no wait.
    if (st.login_retry_at_ms != 0 && now < st.login_retry_at_ms) return st.last_login_error;
    // The challenge must go out without the old session, and ids start again at 1.
    st.dahua_session.session.reset();
    st.dahua_session.next_id = 1;
    Status s = dahuaLogin(st.dahua_session);
    if (!s) {
        st.dahua_session.session.reset();
        // The wait is counted from the end of the failed attempt, not its start.
        st.login_retry_at_ms = monotonicMs() + DAHUA_LOGIN_RETRY_MS;
        st.last_login_error = s.error();
        return s;
    }
    st.login_retry_at_ms = 0;
    st.session_open = true;
    st.last_activity_ms = monotonicMs();
    coreLog("[ptz] camera %d: Dahua RPC session established", camera);
    return {};
}

// One call on the session; when the device no longer knows the session (it
// expired), one new login and the same call once more.
Result<DahuaReply> rpc(int32_t camera, DahuaState& st, const char* method, const std::string& params) {
    auto reply = dahuaCall(st.dahua_session, "/RPC2", method, params);
    // Only a refusal whose error code is DAHUA_INVALID_SESSION leads to a new login. Transport
    // errors, parse errors and other refusals return unchanged.
    if (!reply || reply->result || reply->error_code != DAHUA_INVALID_SESSION) return reply;
    coreLog("[ptz] camera %d: Dahua session no longer valid; logging in again", camera);
    dropSession(st);
    // Cleared so the login is tried at once, even inside a retry wait.
    st.login_retry_at_ms = 0;
    Status again = login(camera, st);
    if (!again) return again.error();
    // The second answer is returned as it is, so a session is renewed at most once per call.
    return dahuaCall(st.dahua_session, "/RPC2", method, params);
}

bool sameClient(const DahuaSession& d, const PtzSession& s) {
    return d.address == s.address && d.username == s.user_name && d.password == s.password;
}

Status ensureSession(int32_t camera, const PtzSession& s, DahuaState& st) {
    if (!sameClient(st.dahua_session, s)) {
        // Moves recorded under the old client are stopped and its session logged out before the
        // client is replaced. The shutdown also clears onvif_stop, which is set again on the next
        // line.
        if (st.session_open || st.anyActiveMove()) dahuaShutdown(camera, st, false);
        st.dahua_session = newDahuaClient(s.address, s.user_name, s.password);
        st.login_retry_at_ms = 0;
    }
    // Refreshed on every command, so the ONVIF fallback always uses the latest session data.
    st.onvif_stop = dahuaOnvifStopOf(s);
    if (st.session_open) return {};
    return login(camera, st);
}

DahuaDirection channelDirection(const DahuaAxisMove* axes, int channel) {
    // Axes 0 and 1 combine into one direction, which is diagonal when both move.
    if (channel == PAN_TILT) return dahuaPanTiltDirection(axes[0].code, axes[0].speed, axes[1].code, axes[1].speed);
    // Zoom carries its speed in both arguments.
    if (!axes[2].code) return {};
    return {axes[2].code, axes[2].speed, axes[2].speed};
}

bool sameDirection(const DahuaDirection& a, const DahuaDirection& b) {
    // Two nulls are equal; a null and a code are not. Codes are compared as text together with
    // both speeds, so a change of speed alone counts as a new direction.
    if (!a.code || !b.code) return a.code == b.code;
    return std::string_view(a.code) == b.code && a.arg1 == b.arg1 && a.arg2 == b.arg2;
}

// Writes only the slots of the given channel; the other channel's record is untouched.
void setChannel(DahuaState& st, int channel, const DahuaAxisMove* axes) {
    if (channel == PAN_TILT) {
        st.active_moves[0] = axes[0];
        st.active_moves[1] = axes[1];
    } else {
        st.active_moves[2] = axes[2];
    }
}

Status ptzCall(int32_t camera, DahuaState& st, const char* method, const DahuaDirection& d) {
    auto reply = rpc(camera, st, method, dahuaPtzParams(d.code, d.arg1, d.arg2));
    // A refusal becomes RpcFailed; transport and parse errors pass through as they are.
    return reply ? logDahuaResult(reply->result, method) : Status{reply.error()};
}

void forgetChannel(DahuaState& st, int channel) {
    // Default moves have a null code and speed 1, so the channel reads as at rest.
    const DahuaAxisMove none[3] = {};
    setChannel(st, channel, none);
}

// Stops the direction running on one channel; on success forgets its axes. A
// stop the device refuses goes to the ONVIF side; at quit (`any_failure`)
// so does one that failed in any way.
Status stopChannel(int32_t camera, DahuaState& st, int channel, const char* label, bool any_failure = false) {
    DahuaDirection d = channelDirection(st.active_moves, channel);
    // An idle channel sends nothing and counts as stopped.
    if (!d.code) return {};
    Status s = ptzCall(camera, st, "ptz.stop", d);
    if (!s) {
        // RpcFailed means the device answered and refused the stop.
        const bool refused = s.error() == CoreError::RpcFailed;
        // Outside quit, a transport or parse failure returns with the move still recorded, so the
        // move is stopped again later.
        if (!refused && !any_failure) return s;
        // The channel is forgotten only when the ONVIF side stopped it; otherwise the Dahua error
        // returns and the move stays recorded.
        if (!dahuaStopByOnvif(camera, st.onvif_stop, channel == PAN_TILT, d.code, refused ? "refused" : "failed"))
            return s;
        forgetChannel(st, channel);
        return {};
    }
    if (label)
        coreLog("[ptz] camera %d: dahua %s stop %s", camera, label, d.code);
    else
        logDahuaStop(camera, d.code);
    forgetChannel(st, channel);
    return {};
}

Status startChannel(int32_t camera, DahuaState& st, int channel, const DahuaAxisMove* want) {
    DahuaDirection d = channelDirection(want, channel);
    Status s = ptzCall(camera, st, "ptz.start", d);
    if (!s) return s;
    if (d.arg1 == d.arg2)
        coreLog("[ptz] camera %d: dahua start %s speed %u", camera, d.code, static_cast<unsigned>(d.arg1));
    else
        coreLog("[ptz] camera %d: dahua start %s speed %u/%u", camera, d.code, static_cast<unsigned>(d.arg1),
                static_cast<unsigned>(d.arg2));
    // The record is set only after the device accepted the start. A diagonal logs two speeds:
    // LeftUp with tilt 3 and pan 5 logs "speed 3/5".
    setChannel(st, channel, want);
    return {};
}

Status moveOrNudge(int32_t camera, const PtzSession& s, const PtzCommand& cmd, DahuaState& st) {
    bool nudge = cmd.kind == PtzCommandKind::nudge;
    // Every move or nudge sets the deadline again: a nudge sets now + NUDGE_PULSE_MS, and a plain
    // move clears it, turning an earlier nudge into an ongoing move under the watchdog.
    st.nudge_deadline_ms = nudge ? monotonicMs() + NUDGE_PULSE_MS : 0;
    // Inversion is applied before the codes are chosen, so active_moves holds device directions.
    // Zoom has no inversion.
    const float v[3] = {s.invert_pan ? -cmd.pan : cmd.pan, s.invert_tilt ? -cmd.tilt : cmd.tilt, cmd.zoom};
    DahuaAxisMove want[3];
    for (int axis = 0; axis < 3; ++axis) {
        // Pan 0.5 gives "Right" with speed 1 + lround(3.5) = 5; 0 or NaN gives a null code.
        want[axis].code = dahuaDirectionCode(static_cast<DahuaAxis>(axis), v[axis]);
        want[axis].speed = dahuaSpeed(v[axis]);
    }
    for (int channel : {PAN_TILT, ZOOM}) {
        // Once the device refused a zoom start on this session, zoom values are ignored until the
        // session is dropped or shut down.
        if (channel == ZOOM && st.dahua_zoom_disabled) continue;
        DahuaDirection running = channelDirection(st.active_moves, channel);
        DahuaDirection wanted = channelDirection(want, channel);
        // Repeating the same move sends no request.
        if (sameDirection(running, wanted)) continue;
        // A new direction or speed on a channel is one ptz.start: the device
        // replaces the move it runs, so the camera never halts in between. A
        // stop goes out only when the channel comes to rest.
        if (running.code && !wanted.code) {
            Status stop = stopChannel(camera, st, channel, nullptr);
            // On failure the activity time restarts the watchdog, the session is checked, and
            // later channels are not tried.
            if (!stop) {
                st.last_activity_ms = monotonicMs();
                sessionSurvives(st, stop.error());
                return stop;
            }
        }
        // Reached when the channel was already at rest, or has just been stopped.
        if (!wanted.code) continue;
        Status start = startChannel(camera, st, channel, want);
        if (start) continue;
        bool alive = sessionSurvives(st, start.error());
        // A zoom refusal on a session that still answers does not fail the command. Zoom is turned
        // off, and the pan/tilt change, done first, stands.
        if (channel == ZOOM && alive && start.error() == CoreError::RpcFailed) {
            st.dahua_zoom_disabled = true;
            coreLog("[ptz] camera %d: Dahua zoom rejected (%s); disabling zoom for this session", camera,
                    coreErrorName(start.error()));
            continue;
        }
        st.last_activity_ms = monotonicMs();
        return start;
    }
    // The watchdog counts MOVE_WATCHDOG_MS from this point, so each command keeps a move alive.
    st.last_activity_ms = monotonicMs();
    return {};
}

Status stopAll(int32_t camera, DahuaState& st, const char* label) {
    // Pan/tilt is stopped first; a failure there returns and leaves zoom recorded.
    for (int channel : {PAN_TILT, ZOOM}) {
        Status s = stopChannel(camera, st, channel, label);
        if (!s) {
            st.last_activity_ms = monotonicMs();
            sessionSurvives(st, s.error());
            return s;
        }
    }
    st.last_activity_ms = monotonicMs();
    return {};
}

Status gotoPreset(int32_t camera, const PtzCommand& cmd, DahuaState& st) {
    // The length is clamped to the buffer, so the view never reads past cmd.name.
    std::string_view token(cmd.name, cmd.name_len > sizeof cmd.name ? sizeof cmd.name : cmd.name_len);
    auto n = parseNumberRule(token);
    // A token that is not a number is only logged and counts as success, with no request sent.
    if (!n) {
        coreLog("[ptz] camera %d: preset token \"%.*s\" is not an RPC2 preset number", camera,
                static_cast<int>(token.size()), token.data());
        st.last_activity_ms = monotonicMs();
        return {};
    }
    // Token "12", or "1_2" under the number rule, gives
    // {"code":"Preset","arg1":12,"arg2":0,"arg3":0,"arg4":0}.
    std::string params = "{\"code\":\"Preset\",\"arg1\":" + std::to_string(*n) + ",\"arg2\":0,\"arg3\":0,\"arg4\":0}";
    // The preset goes out as ptz.start but is not recorded in active_moves, so neither the
    // watchdog nor the stops touch it.
    auto reply = rpc(camera, st, "ptz.start", params);
    Status s = reply ? logDahuaResult(reply->result, "ptz.start(Preset)") : Status{reply.error()};
    st.last_activity_ms = monotonicMs();
    if (!s) {
        sessionSurvives(st, s.error());
        return s;
    }
    coreLog("[ptz] camera %d: dahua goto preset %u", camera, *n);
    return {};
}
}  // namespace

Status runDahuaCommand(int32_t camera, const PtzSession& s, const PtzCommand& cmd, DahuaState& st) {
    // Every command needs a session first. Inside a login retry wait, the last login error is
    // returned.
    Status session = ensureSession(camera, s, st);
    if (!session) return session;
    switch (cmd.kind) {
        case PtzCommandKind::move:
        case PtzCommandKind::nudge: return moveOrNudge(camera, s, cmd, st);
        case PtzCommandKind::stop: return stopAll(camera, st, nullptr);
        case PtzCommandKind::goto_preset: return gotoPreset(camera, cmd, st);
        // Kinds not handled here are logged and reported as success.
        default:
            coreLog("[ptz] camera %d: %s not supported by the Dahua RPC backend", camera, ptzCommandKindName(cmd.kind));
            st.last_activity_ms = monotonicMs();
            return {};
    }
}

void dahuaStopActiveMoves(int32_t camera, DahuaState& st, const char* label) {
    // Cleared first, so a move that stays recorded falls back to the watchdog deadline and not the
    // old nudge time.
    st.nudge_deadline_ms = 0;
    // Without a session, one login is tried, subject to the retry wait; if it fails, the moves
    // stay recorded.
    if (!st.session_open && !login(camera, st)) return;
    for (int channel : {PAN_TILT, ZOOM}) {
        // A failure on pan/tilt may have dropped the session; zoom is then not tried.
        if (!st.session_open) break;
        Status s = stopChannel(camera, st, channel, label);
        // Unlike stopAll, a failure is only logged, and the loop goes on to the next channel.
        if (!s) {
            coreLog("[ptz] camera %d: watchdog stop failed (%s)", camera, coreErrorName(s.error()));
            sessionSurvives(st, s.error());
        }
    }
}

Status dahuaStopMoves(int32_t camera, DahuaState& st) {
    st.nudge_deadline_ms = 0;
    // A dropped session is logged in again first; a refused or delayed login returns its error
    // with the moves still recorded.
    if (!st.session_open) {
        Status s = login(camera, st);
        if (!s) return s;
    }
    return stopAll(camera, st, nullptr);
}

void dahuaKeepAlive(int32_t camera, DahuaState& st) {
    Status s = keepAliveCall(st);
    if (s) return;
    coreLog("[ptz] camera %d: Dahua keepalive failed (%s)", camera, coreErrorName(s.error()));
    dropSession(st);
}

int64_t dahuaKeepAliveMs(const DahuaState& st) {
    const int64_t given = st.dahua_session.keep_alive_interval_s;
    // Without an interval from the device, the default of 25000 ms is used.
    if (given <= 0) return DAHUA_KEEPALIVE_MS;
    // Three quarters of the interval in ms, clamped: 60 s gives 45000 ms, 1 s gives 750 raised to
    // 1000, and anything above 86400 s is capped at 64800000.
    return std::max<int64_t>(1000, std::min<int64_t>(given, 86400) * 750);
}

std::optional<int64_t> dahuaNextDeadline(const DahuaState& st) {
    // While moves are recorded, the deadline is the watchdog, or the nudge time when that is
    // earlier: last activity at 10000 and a nudge at 10300 gives 10300.
    if (st.anyActiveMove()) {
        int64_t watchdog = st.last_activity_ms + MOVE_WATCHDOG_MS;
        return st.nudge_deadline_ms != 0 ? std::min(st.nudge_deadline_ms, watchdog) : watchdog;
    }
    // With no move but an open session, only the keep-alive is due.
    if (st.session_open) return st.last_activity_ms + dahuaKeepAliveMs(st);
    return std::nullopt;
}

void dahuaIdleWork(int32_t camera, DahuaState& st, bool accepting) {
    // Once the camera takes no commands, the session and any recorded moves are shut down, with
    // the closed line logged.
    if (!accepting) {
        if (st.session_open || st.anyActiveMove()) dahuaShutdown(camera, st, true);
        return;
    }
    if (st.anyActiveMove()) {
        // The label tells whether a nudge ran out or the watchdog fired. The new activity time
        // retries any move still recorded after MOVE_WATCHDOG_MS.
        dahuaStopActiveMoves(camera, st, st.nudge_deadline_ms != 0 ? "nudge" : "watchdog");
        st.last_activity_ms = monotonicMs();
        return;
    }
    if (!st.session_open) return;
    // Idle work may come before the keep-alive is due; the keep-alive is sent only once the full
    // time has passed.
    if (monotonicMs() - st.last_activity_ms >= dahuaKeepAliveMs(st)) dahuaKeepAlive(camera, st);
    st.last_activity_ms = monotonicMs();
}

void dahuaShutdown(int32_t camera, DahuaState& st, bool log_closed) {
    // A move recorded on a dropped session is still stopped when a login works.
    if (!st.session_open && st.anyActiveMove() && !st.dahua_session.address.empty()) (void)login(camera, st);
    // Both ways are tried before the logout: the Dahua stop, and for a channel
    // it did not stop (or could not be sent without a session) the ONVIF side.
    for (int channel : {PAN_TILT, ZOOM}) {
        // any_failure = true: at quit, every failed Dahua stop goes to the ONVIF side.
        if (st.session_open) {
            (void)stopChannel(camera, st, channel, nullptr, true);
            continue;
        }
        // Without a session nothing can be sent to the device, so each recorded channel goes
        // straight to ONVIF.
        DahuaDirection d = channelDirection(st.active_moves, channel);
        if (d.code) (void)dahuaStopByOnvif(camera, st.onvif_stop, channel == PAN_TILT, d.code, "not sent");
    }
    // The logout is sent only for an open session.
    if (st.session_open) {
        dahuaLogout(st.dahua_session);
        if (log_closed) coreLog("[ptz] camera %d: Dahua RPC session closed", camera);
    }
    freeDahuaClient(st.dahua_session);
    st.dahua_session = DahuaSession{};
    st.session_open = false;
    for (auto& m : st.active_moves) m = DahuaAxisMove{};
    st.nudge_deadline_ms = 0;
    st.dahua_zoom_disabled = false;
    // With the retry time cleared, the next command logs in at once.
    st.login_retry_at_ms = 0;
    st.onvif_stop = DahuaOnvifStop{};
}
