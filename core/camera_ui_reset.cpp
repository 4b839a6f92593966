// Clearing what a camera showed of its control part: PTZ and imaging controls,
// the command queue, and the strings a connect left behind.
#include <algorithm>
#include <mutex>

#include "boundary/bridge.h"
#include "core/camera_manager.h"
#include "core/control/command_worker.h"

void clearCameraUi(CameraObject* object, int32_t camera) {
    if (!object) return;
    stopRecordedMoves(object->control);  // takes no more commands; what moves is stopped
    {
        MutexLock guard(object->control.lock);
        resetImagingState(object->control);
    }
    gui_set_ptz(camera, nullptr, nullptr, nullptr, 0);
    gui_set_imaging(camera, nullptr);
}

void freeProfiles(CameraObject* object) {
    if (!object) return;
    std::vector<MediaProfile>().swap(object->profiles);
}

void resetImagingState(ControlState& control) {
    std::string().swap(control.imaging_address);
    std::string().swap(control.video_source_token);
    control.focus_move = false;
    control.relative_focus = false;
    control.auto_focus_mode = false;
    control.iris = false;
    control.auto_focus_on = false;
}

void freeControlState(ControlState& control) {
    std::string().swap(control.ptz_address);
    std::string().swap(control.user_name);
    std::fill(control.password.begin(), control.password.end(), '\0');  // no secret left in freed memory
    std::string().swap(control.password);
    std::vector<std::string>().swap(control.ptz_profile_tokens);
    std::string().swap(control.onvif_stop_address);
    std::string().swap(control.onvif_stop_token);
    control.onvif_stop_clock_offset = 0;
    control.ptz_token_index = 0;
    resetImagingState(control);
}
