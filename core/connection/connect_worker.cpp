#include "core/connection/connect_worker.h"

#include <cstdio>
#include <mutex>

#include "boundary/bridge.h"
#include "core/camera_lifecycle.h"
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

bool keepStream(CameraObject* object) {
    MutexLock guard(object->lock);
    return object->keep_stream;
}

}  // namespace

void connectWorkerMain(int32_t camera) {
    CameraObject* object = cameraObject(camera);
    if (!object) return;
    for (;;) {
        bool kept_stream = false;
        Status result = connectCamera(object, camera, &kept_stream);
        bool failed = false;
        if (!result) {
            if (kept_stream) {
                // A quiet reconnect that failed: the playing stream, its status
                // and its controls stay; the next refresh begins afresh.
                if (result.error() != CoreError::ConnectStopped) {
                    coreLog("[core] camera %d: reconnect failed (%s); keeping the current stream", camera,
                            coreErrorName(result.error()));
                }
            } else {
                failed = reportFailure(object, camera, result.error());
            }
        }
        // The settings-changed request is taken with the wish under the life
        // lock: a stop that came meanwhile is never undone here.
        if (!endAttempt(object, !result, keepStream(object))) {
            onConnectAttemptEnded(camera, failed);
            return;
        }
        // Settings changed mid-connect: this worker begins again with the new settings.
        coreLog("[core] camera %d: settings changed mid-connect; reconnecting", camera);
    }
}
