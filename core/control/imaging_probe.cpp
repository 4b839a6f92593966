/*
 * Finds out what the camera's imaging service offers for the chosen media profile and, when
 * anything is usable, turns imaging control on. The video source token is copied from the profile
 * under the object lock. The service address comes from GetServices, and then the settings and
 * move options are read. Capabilities, token, address and signing credentials are written into the
 * control state in one locked block; the capability flags are then published to the GUI and the
 * command worker is started. A failure before that point returns and leaves imaging hidden.
 */
#include "core/control/imaging_probe.h"

#include "boundary/bridge.h"
#include "core/camera_lifecycle.h"
#include "core/camera_manager.h"
#include "core/control/command_worker.h"
#include "core/control/control_addresses.h"
#include "core/control/control_text.h"
#include "core/control/imaging_requests.h"
#include "core/core_log.h"

namespace {
constexpr const char* kImagingPath = "/onvif/imaging_service";

// The imaging service address: from GetServices when the camera lists one
// (on the configured host), else the usual path on the configured host.
std::string findImagingAddress(const std::string& host, uint16_t port, const OnvifClient& device) {
    auto body = onvifCall(device, getServicesRequest());
    std::string reported = body ? findImagingXAddr(*body) : std::string();
    // An empty result covers both a failed GetServices call and a service list without an imaging
    // entry.
    if (reported.empty()) return cameraServiceUrl(host, port, kImagingPath);
    return pinServiceHost(reported, host, port, kImagingPath);
}
}  // namespace

void probeImaging(CameraObject* object, int32_t camera, const std::string& host, uint16_t onvif_port,
                  const std::string& username, const std::string& password, int64_t clock_offset_s,
                  uint64_t chosen_profile) {
    std::string token;
    {
        MutexLock guard(object->lock);
        // An out-of-range profile index, or a profile without a video source token, ends the probe
        // with nothing changed.
        if (chosen_profile >= object->profiles.size()) return;
        const MediaProfile& p = object->profiles[chosen_profile];
        if (!p.has_video_source_token || p.video_source_token.empty()) return;
        token = p.video_source_token;
    }
    OnvifClient device{cameraServiceUrl(host, onvif_port, "/onvif/device_service"), username, password,
                       clock_offset_s, &object->stop_requested};
    // The copy keeps the credentials, clock offset and stop flag of the device client; only the
    // service URL is replaced.
    OnvifClient imaging = device;
    imaging.service_url = findImagingAddress(host, onvif_port, device);

    auto settings = getImagingSettings(imaging, token);
    if (!settings) {
        coreLog("[imaging] camera %d: settings probe failed (%s); imaging hidden", camera,
                coreErrorName(settings.error()));
        return;
    }
    bool focus_move = false, relative = false;
    // Move options are requested only when the settings contain a Focus element; focus moves count
    // as available with either continuous or relative support.
    if (settings->focus) {
        auto options = getMoveOptions(imaging, token);
        if (options) {
            focus_move = options->continuous || options->relative;
            relative = options->relative;
        }
    }
    bool auto_mode = settings->auto_focus_mode;
    bool auto_on = auto_mode && settings->auto_focus_is_auto;
    bool iris = settings->has_iris;
    // Without an iris reading, the stored level defaults to 0.5.
    float level = iris ? settings->iris_level : 0.5f;
    coreLog("[imaging] camera %d: focus_move=%s relative=%s auto_focus=%s iris=%s level=%s", camera,
            boolWord(focus_move), boolWord(relative), boolWord(auto_on), boolWord(iris),
            fixedDecimals(level, 2).c_str());
    // A camera with no auto focus mode, no focus moves and no iris leaves the control state
    // untouched, and no worker is started.
    if (!auto_mode && !focus_move && !iris) return;
    {
        ControlState& c = object->control;
        MutexLock guard(c.lock);
        // Old imaging fields are cleared and new ones written under the same lock, so readers
        // never see a mix of two probes.
        resetImagingState(c);
        c.imaging_address = imaging.service_url;
        c.video_source_token = token;
        c.focus_move = focus_move;
        c.relative_focus = relative;
        c.auto_focus_mode = auto_mode;
        c.iris = iris;
        c.auto_focus_on = auto_on;
        c.iris_level = level;
        c.accepting = true;
        // Imaging requests are signed as this connect signs, whatever the PTZ uses.
        c.imaging_user_name = username;
        c.imaging_password = password;
        c.imaging_clock_offset = clock_offset_s;
    }
    ImagingCaps caps{};
    if (focus_move) caps.flags |= IMAGING_CAP_FOCUS_MOVE;
    if (auto_mode) caps.flags |= IMAGING_CAP_AUTO_FOCUS;
    if (iris) caps.flags |= IMAGING_CAP_IRIS;
    caps.auto_focus = auto_on ? 1 : 0;
    publishWhileWanted(object, [&] { gui_set_imaging(camera, &caps); });
    startCommandWorker(object, camera);
}
