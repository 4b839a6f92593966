/*
 * Turns a region of the shown picture into an absolute PTZ target. Non-finite position values
 * become 0, and an unusable calibration falls back to spans of 1 and a zoom range of 1..10. The
 * normalized zoom is mapped to a magnification. The region's centre shifts pan and tilt by span
 * divided by that magnification. Only a box larger than the click threshold also sets a zoom,
 * derived from the magnification divided by the box size.
 */
#include "core/control/area_zoom.h"

#include <algorithm>
#include <cmath>

namespace {
float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

// The calibrated zoom range, or the uncalibrated 1..10 when it is unusable.
void zoomRange(const AreaZoomCal& cal, float* zmin, float* zmax) {
    // The default zoom_min of -1 is below 0 and so selects 1; zoom_max must exceed that minimum,
    // otherwise 10 is used.
    float lo = (cal.zoom_min >= 0) ? cal.zoom_min : 1.0f;
    float hi = (cal.zoom_max > lo) ? cal.zoom_max : 10.0f;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) {
        lo = 1.0f;
        hi = 10.0f;
    }
    *zmin = lo;
    *zmax = hi;
}

float spanOr1(float span) { return (span > 0 && std::isfinite(span)) ? span : 1.0f; }
}  // namespace

float clampPtz(float x, float lo, float hi) {
    if (std::isnan(x)) return hi;
    return std::max(std::min(x, hi), lo);
}

AreaZoomTarget computeAreaZoom(PtzPosition s, AreaZoomCal cal, AreaZoomRegion region, bool invert_pan,
                               bool invert_tilt) {
    s.pan = finiteOr0(s.pan);
    s.tilt = finiteOr0(s.tilt);
    s.zoom = finiteOr0(s.zoom);
    AreaZoomTarget out;
    zoomRange(cal, &out.zoom_min, &out.zoom_max);
    out.pan_span = spanOr1(cal.pan_span);
    out.tilt_span = spanOr1(cal.tilt_span);
    const float zmin = out.zoom_min, zmax = out.zoom_max;

    // Linear map of zoom 0..1 onto the range: zoom 0.5 over 1..10 gives 5.5x.
    float mag = s.zoom * (zmax - zmin) + zmin;
    if (!std::isfinite(mag) || mag < 1.0f) mag = 1.0f;

    out.target = s;
    if (region.cx != 0 && std::isfinite(region.cx)) {
        float cx = invert_pan ? -region.cx : region.cx;
        // Dividing by the magnification makes the same click move less when zoomed in: cx 0.5,
        // span 1 at 5.5x moves pan by 0.0909.
        out.target.pan = clampPtz(s.pan + cx * out.pan_span / mag, -1, 1);
    }
    if (region.cy != 0 && std::isfinite(region.cy)) {
        float cy = invert_tilt ? -region.cy : region.cy;
        // Subtracted because picture y grows downwards.
        out.target.tilt = clampPtz(s.tilt - cy * out.tilt_span / mag, -1, 1);
    }

    float m = 0;
    if (!std::isnan(region.w)) m = std::max(m, region.w);
    if (!std::isnan(region.h)) m = std::max(m, region.h);
    out.with_zoom = m > AREA_ZOOM_CLICK_THRESHOLD;
    if (out.with_zoom) {
        // Example: a box a quarter of the view at 5.5x wants 22x; the 8x step allows 44, zmax caps
        // it at 10, and (10 - 1) / 9 normalizes it to 1.
        float target = mag / m;
        if (std::isnan(target)) target = mag * AREA_ZOOM_MAX_STEP;
        target = std::min(target, mag * AREA_ZOOM_MAX_STEP);
        target = std::min(target, zmax);
        out.target.zoom = clampPtz((target - zmin) / (zmax - zmin), 0, 1);
        // A box as large as the view or larger never zooms in, whatever the
        // calibration did to the magnification (a minimum of 0 gives < 1x).
        if (m >= 1) out.target.zoom = std::min(out.target.zoom, s.zoom);
    }
    return out;
}
