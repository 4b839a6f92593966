/*
 * Reads HV_* knobs from the environment, treating unset and empty alike.
 */
#include "platform/env_knobs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// The knob's text, or null when it is unset or empty.
const char* knobText(const char* name) {
    const char* text = std::getenv(name);
    return text && *text ? text : nullptr;
}
}  // namespace

int envInt(const char* name, int fallback, int min, int max) {
    const char* text = knobText(name);
    // std::clamp needs min <= max; "12abc" reads as 12 and "abc" as 0 before clamping.
    return text ? std::clamp(std::atoi(text), min, max) : fallback;
}

bool envFlag(const char* name, bool fallback) {
    const char* text = knobText(name);
    // Only the exact text "0" turns a knob off; "00" or "false" turn it on.
    return text ? std::strcmp(text, "0") != 0 : fallback;
}

double statsIntervalSeconds() {
    const char* text = knobText("HV_STATS_INTERVAL_S");
    const double seconds = text ? std::atof(text) : 0;
    return seconds > 0 && seconds < 86400 ? seconds : 0;
}
