#pragma once
// Area zoom geometry: from the camera's position, the calibration and a region
// of the shown picture to the absolute position to move to. Pure arithmetic.

#include "core/control/onvif_ptz_requests.h"

struct AreaZoomCal {
    float pan_span = 0, tilt_span = 0, zoom_min = -1.0f, zoom_max = 0;
};

// Centre cx, cy in -1..1 of the shown picture (y grows downwards); w, h as
// fractions of it; w = h = 0 for a click.
struct AreaZoomRegion {
    float cx = 0, cy = 0, w = 0, h = 0;
};

struct AreaZoomTarget {
    PtzPosition target;
    bool with_zoom = false;  // false for a click: centre only
    // The values used, for the log line.
    float pan_span = 1, tilt_span = 1, zoom_min = 1, zoom_max = 10;
};

constexpr float AREA_ZOOM_CLICK_THRESHOLD = 0.02f;
constexpr float AREA_ZOOM_MAX_STEP = 8.0f;

// max(min(x, hi), lo); NaN gives hi.
float clampPtz(float x, float lo, float hi);

AreaZoomTarget computeAreaZoom(PtzPosition status, AreaZoomCal cal, AreaZoomRegion region, bool invert_pan,
                               bool invert_tilt);
