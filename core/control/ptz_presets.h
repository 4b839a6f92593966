#pragma once
// Reading a camera's preset list and publishing it with the capabilities.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/caps_records.h"
#include "core/control/control_transport.h"
#include "foundation/core_error.h"
#include "core/runtime_records.h"

constexpr size_t PRESET_LIST_CAP = 1000;

struct PresetEntry {
    std::string token;  // exactly as the camera wrote it
    std::string name;   // entities decoded; the token when there is no Name
};

std::string getPresetsRequest(std::string_view profile_token);
// At most `limit` entries (and never more than PRESET_LIST_CAP), in answer order.
std::vector<PresetEntry> parsePresets(std::string_view body, size_t limit);
Result<std::vector<PresetEntry>> getPresets(const OnvifClient& c, std::string_view profile_token, size_t limit);

PtzCaps packPtzCaps(const PtzCapabilityRecord& caps);
// Calls gui_set_ptz with NUL-terminated copies of the list.
void publishPtz(int32_t camera, const PtzCaps& caps, const std::vector<PresetEntry>& presets);

// Reads and publishes the presets of an ONVIF camera.
Status refreshPresets(CameraObject* object, int32_t camera, const OnvifClient& client);
