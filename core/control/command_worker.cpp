#include "core/control/command_worker.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "core/control/command_dispatch.h"
#include "core/control/control_clock.h"
#include "core/control/dahua_dispatch.h"
#include "core/control/ptz_presets.h"
#include "core/control/ptz_session.h"
#include "core/camera_lifecycle.h"
#include "core/core_log.h"

namespace {
// When the worker has to act without a command: a running Dahua move is
// stopped MOVE_WATCHDOG_MS after the last command (or at its nudge deadline);
// an idle open session is kept alive DAHUA_KEEPALIVE_MS after the last request.
std::optional<int64_t> nextDeadline(const CommandWorkerState& st) {
    if (st.anyActiveMove()) {
        int64_t watchdog = st.last_activity_ms + MOVE_WATCHDOG_MS;
        return st.nudge_deadline_ms != 0 ? std::min(st.nudge_deadline_ms, watchdog) : watchdog;
    }
    if (st.session_open) return st.last_activity_ms + DAHUA_KEEPALIVE_MS;
    return std::nullopt;
}

void handleExpiry(int32_t camera, bool accepting, CommandWorkerState& st) {
    int64_t now = controlNowMs();
    if (!accepting) {
        if (st.session_open || st.anyActiveMove()) dahuaShutdown(camera, st, true);
        return;
    }
    if (st.anyActiveMove()) {
        dahuaStopActiveMoves(camera, st, st.nudge_deadline_ms != 0 ? "nudge" : "watchdog");
        st.last_activity_ms = controlNowMs();
        return;
    }
    if (!st.session_open) return;
    if (now - st.last_activity_ms >= DAHUA_KEEPALIVE_MS) dahuaKeepAlive(camera, st);
    st.last_activity_ms = controlNowMs();
}

void executeCommand(CameraObject* object, int32_t camera, const PtzSession& s, const PtzCommand& cmd,
                    CommandWorkerState& st) {
    Status result = runPtzCommand(object, camera, s, cmd, st);
    auto kind = static_cast<PtzCommandKind>(static_cast<uint8_t>(cmd.kind) & 0x0F);
    if (!result) {
        coreLog("[ptz] camera %d: %s failed (%s)", camera, ptzCommandKindName(kind), coreErrorName(result.error()));
        return;
    }
    if (kind == PtzCommandKind::set_preset) {
        int len = std::min<int>(cmd.name_len, sizeof cmd.name);
        coreLog("[ptz] camera %d: saved preset \"%.*s\"", camera, len, cmd.name);
    }
    if ((kind == PtzCommandKind::set_preset || kind == PtzCommandKind::remove_preset) && !s.dahua) {
        Status refreshed = refreshPresets(object, camera, ptzTarget(s));
        if (!refreshed) coreLog("[ptz] camera %d: preset refresh failed (%s)", camera, coreErrorName(refreshed.error()));
    }
}

bool isStop(const PtzCommand& c) { return (static_cast<uint8_t>(c.kind) & 0x0F) == static_cast<uint8_t>(PtzCommandKind::stop); }

void commandWorker(CameraObject* object, int32_t camera) {
    CommandWorkerState st;
    ControlState& c = object->control;
    std::unique_lock<std::mutex> lock(c.lock);
    for (;;) {
        if (!c.queue.empty()) {
            if (c.exit_requested) break;
            PtzCommand cmd = c.queue.front();
            c.queue.pop_front();
            PtzSession s = c.accepting ? buildPtzSession(c) : PtzSession{};
            lock.unlock();
            if (s.valid) {
                executeCommand(object, camera, s, cmd, st);
            } else if (isStop(cmd) && st.anyActiveMove()) {
                // The camera takes no commands, but a running Dahua move is
                // stopped at once rather than by the watchdog.
                (void)dahuaStopMoves(camera, st);
            }
            lock.lock();
            continue;
        }
        if (c.exit_requested) break;
        std::optional<int64_t> deadline = nextDeadline(st);
        if (!deadline) {
            c.cond.wait(lock);
            continue;
        }
        int64_t now = controlNowMs();
        if (now < *deadline) {
            c.cond.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(*deadline - now));
            continue;
        }
        bool accepting = c.accepting;
        lock.unlock();
        handleExpiry(camera, accepting, st);
        lock.lock();
    }
    // Exit: a stop still waiting is sent, so no move outlives the program.
    std::vector<PtzCommand> stops;
    for (const PtzCommand& cmd : c.queue) {
        if (isStop(cmd)) stops.push_back(cmd);
    }
    PtzSession s = (c.accepting && !stops.empty()) ? buildPtzSession(c) : PtzSession{};
    lock.unlock();
    if (s.valid) {
        for (const PtzCommand& cmd : stops) executeCommand(object, camera, s, cmd, st);
    }
    dahuaShutdown(camera, st, false);
}
}  // namespace

void startCommandWorker(CameraObject* object, int32_t camera) {
    // Armed only while the camera is wanted (checked under the life lock).
    publishWhileWanted(object, [&] {
        std::lock_guard<std::mutex> guard(object->control.lock);
        if (object->control.worker.running()) return;
        // Started under the lock so two probes can never start two workers; the
        // new thread waits for the lock before it looks at the queue.
        if (!object->control.worker.start([object, camera] { commandWorker(object, camera); }))
            coreLog("[ptz] camera %d: failed to start the command worker", camera);
    });
}
