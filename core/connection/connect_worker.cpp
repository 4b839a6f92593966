#include "core/connection/connect_worker.h"

#include <cstdio>
#include <mutex>

#include "boundary/bridge.h"
#include "core/camera_manager.h"
#include "core/connection/onvif_connect.h"
#include "core/core_log.h"
#include "core/core_state.h"

namespace {

// The camera is no longer to be connected: its stop was requested, the user
// no longer wants it, or it was deleted. A failure then is no failure to report.
bool attemptAbandoned(const CameraObject* object) {
    return object->stop_requested.load() || !object->wanted.load() || object->deleted.load();
}

// Reports a failed attempt; true when it was reported as a failure.
bool reportFailure(const CameraObject* object, int32_t camera, CoreError error) {
    if (error == CoreError::ConnectStopped || coreState().quitting.load() || attemptAbandoned(object)) return false;
    char text[512];
    int n = std::snprintf(text, sizeof text, "Connection failed: %s", coreErrorName(error));
    gui_set_status(camera, (n > 0 && static_cast<std::size_t>(n) < sizeof text) ? text : "Connection failed");
    gui_connect_failed(camera);
    return true;
}

// The end of an attempt, as one step under the object lock: take the
// settings-changed flag, decide whether to begin again, and clear connecting
// only when not beginning again (so no second worker can start meanwhile).
bool finishAttempt(CameraObject* object) {
    std::lock_guard<std::mutex> guard(object->lock);
    const bool changed = object->config_changed.exchange(false);
    const bool again = changed && !coreState().quitting.load() && object->wanted.load() && object->in_view.load() &&
                       !object->deleted.load();
    if (!again) object->connecting = false;
    return again;
}

}  // namespace

void connectWorkerMain(int32_t camera) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    for (;;) {
        object->connecting = true;
        Status result = connectCamera(object, camera);
        const bool failed = !result && reportFailure(object, camera, result.error());
        if (!finishAttempt(object)) {
            onConnectAttemptEnded(camera, failed);
            return;
        }
        // Settings changed mid-connect: this worker begins again with the new settings.
        coreLog("[core] camera %d: settings changed mid-connect; reconnecting", camera);
        bool keep;
        {
            std::lock_guard<std::mutex> guard(object->lock);
            keep = object->keep_stream;
        }
        if (keep) {
            discardPendingStream(object);
        } else {
            stopStream(object);
        }
        object->stop_requested = false;
    }
}
