#include "core/settings_apply.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "boundary/bridge.h"
#include "boundary/coded_values.h"
#include "core/camera_lifecycle.h"
#include "core/camera_manager.h"
#include "core/config/config_values.h"
#include "core/config/config_saver.h"
#include "core/core_log.h"
#include "core/core_state.h"

namespace {

template <size_t N>
bool sameText(const char (&a)[N], const char (&b)[N]) {
    return std::strncmp(a, b, N) == 0;
}

// The fields a connect uses to reach the camera.
bool addressDiffers(const CameraRecord& now, const CameraRecord& used) {
    return !sameText(now.host, used.host) || now.onvif_port != used.onvif_port || now.rtsp_port != used.rtsp_port ||
           now.web_port != used.web_port || !sameText(now.username, used.username) ||
           !sameText(now.password, used.password);
}

// The stream profile choices (grid and focus view).
bool profileDiffers(const CameraRecord& now, const CameraRecord& used) {
    return now.grid_profile != used.grid_profile || now.focus_profile != used.focus_profile;
}

int32_t knownCameras(const StateSnapshot& state) {
    return std::min({cameraObjectCount(), std::clamp(state.camera_count, 0, MAX_CAMERAS)});
}

void applyDeletions(const StateSnapshot& state) {
    const int32_t count = knownCameras(state);
    for (int32_t i = 0; i < count; ++i) {
        CameraObject* object = cameraObject(i);
        if (!state.cameras[i].deleted || object->deleted.load()) continue;
        stopCamera(object, i, StopReason::deleted);
    }
}

// False when a camera could not be added: nothing more is applied or saved.
bool applyAdditions(const StateSnapshot& state) {
    const int32_t wanted_count = std::clamp(state.camera_count, 0, MAX_CAMERAS);
    CoreState& core = coreState();
    while (cameraObjectCount() < wanted_count) {
        const int32_t index = cameraObjectCount();
        Result<CameraObject*> added = addCamera();
        if (!added) return false;
        CameraObject* object = *added;
        const CameraRecord& record = state.cameras[index];
        {
            MutexLock guard(object->lock);
            object->ptz_protocol = knownPtzProtocol(record.ptz_protocol);
        }
        if (core.view_set.load()) {
            MutexLock guard(object->life_lock);
            object->in_view = core.active_view[static_cast<size_t>(index)].load();
        }
        if (record.connect) {
            setCameraWanted(object);
            updateCameraActivity(index);
        }
    }
    return true;
}

// The PTZ options that act at once, without a reconnect.
void applyImmediatePtzOptions(ControlState& control, const CameraRecord& record) {
    MutexLock guard(control.lock);
    control.invert_pan = record.invert_pan != 0;
    control.invert_tilt = record.invert_tilt != 0;
    if (record.az_pan_span != 0) control.az_pan_span = record.az_pan_span;  // NaN counts as set
    if (record.az_tilt_span != 0) control.az_tilt_span = record.az_tilt_span;
    if (record.az_zoom_max != 0) control.az_zoom_max = record.az_zoom_max;
    if (record.az_zoom_min >= 0) control.az_zoom_min = record.az_zoom_min;  // NaN is not copied
}

void applyChange(CameraObject* object, int32_t camera, const CameraRecord& record) {
    applyImmediatePtzOptions(object->control, record);
    CameraRecord used;
    {
        MutexLock guard(object->lock);
        object->ptz_protocol = knownPtzProtocol(record.ptz_protocol);
        if (!object->record_copy_valid) return;
        used = object->record_copy;
    }
    // The protocol is compared with what the last connect was given, not with
    // the back end the model database may have picked for it.
    const bool protocol_changed = knownPtzProtocol(record.ptz_protocol) != knownPtzProtocol(used.ptz_protocol);
    const bool address_changed = addressDiffers(record, used);
    const bool profile_changed = address_changed || profileDiffers(record, used);
    if (!profile_changed && !protocol_changed) return;
    if (restartRunningAttempt(object)) {
        gui_set_status(camera, "Settings changed - reconnecting");
        return;
    }
    const bool streaming = isStreaming(object->current.load());
    if (object->wanted.load() && object->in_view.load() && (streaming || profile_changed)) {
        coreLog("[core] camera %d: config changed; reconnecting", camera);
        // A new stream profile alone switches seamlessly: the picture stays up
        // until the new stream's first frame.
        reconnectCamera(camera, streaming && !address_changed && !protocol_changed);
    }
}

void applyChanges(const StateSnapshot& state) {
    const int32_t count = knownCameras(state);
    for (int32_t i = 0; i < count; ++i) {
        CameraObject* object = cameraObject(i);
        if (object->deleted.load()) continue;
        applyChange(object, i, state.cameras[i]);
    }
}

// The state is read here; the file is written on the saver's thread.
void saveConfiguration() {
    // The window's last save went before on_quit, and the file may be a later start's by now.
    if (coreState().quitting.load()) {
        coreLog("[core] settings changed after the window closed: not saved");
        return;
    }
    try {
        ConfigSave save;
        save.state = std::make_unique<StateSnapshot>();
        gui_get_state(save.state.get());
        StateSnapshot& state = *save.state;
        state.config_path[sizeof state.config_path - 1] = '\0';
        if (state.config_path[0] == '\0') return;
        save.path = state.config_path;
        save.layouts.resize(MAX_LAYOUTS);
        const int held = gui_get_layouts(save.layouts.data(), MAX_LAYOUTS);
        save.layouts.resize(static_cast<size_t>(std::clamp(held, 0, MAX_LAYOUTS)));
        normalizeForSave(state, save.layouts);
        queueConfigSave(std::move(save));
    } catch (const std::bad_alloc&) {
        // Out of memory while copying the state: the file keeps its content.
    }
}

}  // namespace

void normalizeForSave(StateSnapshot& state, std::vector<LayoutRecord>& layouts) {
    state.camera_count = std::clamp(state.camera_count, 0, MAX_CAMERAS);
    state.folder_count = std::clamp(state.folder_count, 0, MAX_FOLDERS);
    for (int32_t i = 0; i < state.camera_count; ++i) {
        CameraRecord& camera = state.cameras[i];
        camera.ptz_protocol = knownPtzProtocol(camera.ptz_protocol);
        camera.web_port = std::clamp(camera.web_port, 0, 65535);
    }
    if (layouts.size() > MAX_LAYOUTS) layouts.resize(MAX_LAYOUTS);
    for (LayoutRecord& layout : layouts) layout.cell_count = std::clamp(layout.cell_count, 0, MAX_LAYOUT_CELLS);
}

namespace entry_points {

void on_settings_changed(void*) {
    std::unique_ptr<StateSnapshot> state(new (std::nothrow) StateSnapshot());
    if (!state) return;
    gui_get_state(state.get());
    applyDeletions(*state);
    if (!applyAdditions(*state)) return;
    applyChanges(*state);
    saveConfiguration();
}

}  // namespace entry_points
