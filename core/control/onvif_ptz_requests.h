#pragma once
// The PTZ service operations the command worker sends, built byte for byte.
// Profile tokens and preset tokens come from the camera's own answers and are
// inserted as the camera wrote them; a preset name typed by the user is escaped.
// Control bytes XML 1.0 cannot carry are never sent.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/control/control_transport.h"
#include "foundation/core_error.h"

struct PtzPosition {
    float pan = 0, tilt = 0, zoom = 0;
};

std::string continuousMoveRequest(std::string_view token, float pan, float tilt, float zoom, uint32_t timeout_ms);
std::string relativeMoveRequest(std::string_view token, float pan, float tilt, float zoom);
std::string absoluteMoveRequest(std::string_view token, PtzPosition p, bool with_pan_tilt, bool with_zoom);
std::string getStatusRequest(std::string_view token);
std::string stopRequest(std::string_view token, bool stop_pan_tilt, bool stop_zoom);
std::string gotoHomeRequest(std::string_view token);
std::string gotoPresetRequest(std::string_view token, std::string_view preset_token);
std::string setPresetRequest(std::string_view token, std::string_view preset_name);
std::string removePresetRequest(std::string_view token, std::string_view preset_token);

// Reads a GetStatus answer: NoPtz without a Position element; a missing or
// unreadable component (also one that is not finite) counts as 0.
Result<PtzPosition> parsePtzStatus(std::string_view body);

Status ptzContinuousMove(const OnvifClient& c, std::string_view token, float pan, float tilt, float zoom,
                         uint32_t timeout_ms);
Status ptzRelativeMove(const OnvifClient& c, std::string_view token, float pan, float tilt, float zoom);
Status ptzAbsoluteMove(const OnvifClient& c, std::string_view token, PtzPosition p, bool with_pan_tilt,
                       bool with_zoom);
Result<PtzPosition> ptzGetStatus(const OnvifClient& c, std::string_view token);
Status ptzStop(const OnvifClient& c, std::string_view token, bool stop_pan_tilt, bool stop_zoom);
Status ptzGotoHome(const OnvifClient& c, std::string_view token);
Status ptzGotoPreset(const OnvifClient& c, std::string_view token, std::string_view preset_token);
Status ptzSetPreset(const OnvifClient& c, std::string_view token, std::string_view preset_name);
Status ptzRemovePreset(const OnvifClient& c, std::string_view token, std::string_view preset_token);
