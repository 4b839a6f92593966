/*
 * Computes the delayed stop of a held PTZ button and the speed slider's factor.
 */
#include "gui/sidebar/ptz_hold.h"

#include <algorithm>

int64_t holdStopDelayMs(int64_t pressMs, int64_t nowMs) {
    const int64_t elapsed = std::max<int64_t>(0, nowMs - pressMs);
    // A release 150 ms after the press waits 250 ms.
    return elapsed < HOLD_MIN_MS ? HOLD_MIN_MS - elapsed : 0;
}

float holdSpeedFactor(int sliderValue) { return static_cast<float>(std::clamp(sliderValue, 1, 10)) / 10.0f; }
