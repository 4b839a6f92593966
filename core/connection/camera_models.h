#pragma once
// The built-in table of camera models whose PTZ needs help: which PTZ back end
// works on them and how their area zoom is calibrated. Read-only.

#include <array>
#include <string_view>

#include "boundary/state_records.h"

struct CameraModelEntry {
    const char* manufacturer;
    const char* model;        // as reported, or the common prefix of a family
    const char* ptz_backend;  // "" (no suggestion) or "dahua"
    const char* note;         // a remark; nothing reads it
    float az_pan_span;        // 0 = none
    float az_tilt_span;       // 0 = none
    float az_zoom_min;        // -1 = none
    float az_zoom_max;        // 0 = none
};

inline constexpr std::array<CameraModelEntry, 5> CAMERA_MODELS{{
    {"Amcrest", "IP4M-1083E", "", "25x PTZ dome; zoom position = magnification/32", 0.16f, 0.32f, 0.0f, 32.0f},
    {"Amcrest", "IP4M-1093E", "", "25x PTZ dome (family calibration, unverified)", 0.16f, 0.32f, 0.0f, 32.0f},
    {"Amcrest", "IP5M-1190W", "dahua", "inert ONVIF PTZ; Dahua RPC backend", 0.0f, 0.0f, -1.0f, 0.0f},
    {"Amcrest", "IP4M-1041W", "", "ePTZ; GetStatus zoom reads 0.01 always", 0.0f, 0.0f, -1.0f, 0.0f},
    {"IPCAM", "C6F0SgZ0N0PpL2", "", "weak WiFi; GetStatus reports 0/0/0 \xE2\x80\x94 do not area-zoom", 0.0f, 0.0f,
     -1.0f, 0.0f},
}};

// The matching row for a camera's reported manufacturer and model, or null.
// An exact (normalised) model beats every prefix; the longest prefix wins.
const CameraModelEntry* matchCameraModel(std::string_view manufacturer, std::string_view model);

// Area-zoom calibration after a connect: the record's values where set, else the row's.
struct AreaZoomCalibration {
    float pan_span;
    float tilt_span;
    float zoom_min;
    float zoom_max;
};
AreaZoomCalibration areaZoomCalibration(const CameraRecord& record, const CameraModelEntry* match);

// The PTZ protocol for a camera (0 automatic, 1 ONVIF, 2 Dahua RPC2): the
// record's choice, else the row's suggestion. *suggested tells whether the row decided.
uint8_t ptzProtocolFor(int32_t configured, const CameraModelEntry* match, bool* suggested);
