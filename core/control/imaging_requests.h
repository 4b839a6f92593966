#pragma once
// The imaging service operations (focus, iris) and the two reads of its state.
// The video source token comes from the camera and is sent as it wrote it.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/control/control_transport.h"
#include "foundation/core_error.h"

struct ImagingSettings {
    bool focus = false;
    bool auto_focus_mode = false;
    bool auto_focus_is_auto = false;
    bool has_iris = false;
    float iris_level = 0;
};

struct MoveOptions {
    bool continuous = false;
    bool relative = false;
};

std::string getServicesRequest();
std::string getImagingSettingsRequest(std::string_view token);
std::string getMoveOptionsRequest(std::string_view token);
std::string focusContinuousRequest(std::string_view token, float speed, uint32_t timeout_ms);
std::string focusRelativeRequest(std::string_view token, float speed);
std::string imagingStopRequest(std::string_view token);
std::string autoFocusRequest(std::string_view token, bool on);
std::string irisRequest(std::string_view token, float level);

ImagingSettings parseImagingSettings(std::string_view body);
MoveOptions parseMoveOptions(std::string_view body);
// The XAddr of the first service whose namespace names the imaging service.
std::string findImagingXAddr(std::string_view get_services_body);

Result<ImagingSettings> getImagingSettings(const OnvifClient& c, std::string_view token);
Result<MoveOptions> getMoveOptions(const OnvifClient& c, std::string_view token);
Status focusContinuousMove(const OnvifClient& c, std::string_view token, float speed, uint32_t timeout_ms);
