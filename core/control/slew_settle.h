#pragma once
// Waits until the camera has come to rest after a preset, home or area-zoom
// move, so a manual move is not swallowed by the slew still running.
#include <cstdint>
#include <string_view>

#include "core/control/control_transport.h"

constexpr int SLEW_SAMPLE_MS = 250;
constexpr float SLEW_REST_THRESHOLD = 0.002f;
constexpr int SLEW_CAP_MS = 3750;

// Samples GetStatus every 250 ms until two consecutive pairs show no movement
// (or 4 s of sleeping in all); logs how it ended.
void waitForSlewSettle(int32_t camera, const OnvifClient& target, std::string_view token);
