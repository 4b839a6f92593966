/*
 * Checks computeAreaZoom, which turns a PTZ status, a calibration, a clicked box and two axis
 * inversions into a target position and a with_zoom flag, against a table of expected targets. A
 * second test checks the ranges it reports with the uncalibrated calibration, and a third checks
 * clampPtz at its edges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/control/area_zoom.h"

namespace {
// One row holds the inputs to computeAreaZoom and the target and with_zoom it must give. Expected
// zooms are fractions of the 1..10 range that DefaultsReported shows, so 3/9 is magnification 4,
// one over the 0.25-wide box.
struct Case {
    const char* name;
    PtzPosition status;
    AreaZoomCal cal;
    AreaZoomRegion region;
    bool invert_pan, invert_tilt;
    PtzPosition expect;
    bool with_zoom;
};
const AreaZoomCal kUncal{0, 0, -1, 0};
}  // namespace

TEST(AreaZoom, TableOfCases) {
    // In "click centres only" the status zoom 0.3 gives magnification 1 + 0.3 × 9 = 3.7, and the
    // 0.5 offset is divided by it. In "threshold is a click" a box of 0.02 by 0.01 counts as a
    // click and moves nothing.
    const Case cases[] = {
        {"uncalibrated box", {0, 0, 0}, kUncal, {0.5f, -0.5f, 0.25f, 0.1f}, false, false, {0.5f, 0.5f, 3.0f / 9}, true},
        {"capped at zoom max", {0, 0, 1}, kUncal, {0, 0, 0.05f, 0.05f}, false, false, {0, 0, 1}, true},
        {"click centres only", {0.1f, 0.2f, 0.3f}, kUncal, {0.5f, 0.5f, 0, 0}, false, false,
         {0.1f + 0.5f / 3.7f, 0.2f - 0.5f / 3.7f, 0.3f}, false},
        {"threshold is a click", {0, 0, 0}, kUncal, {0, 0, 0.02f, 0.01f}, false, false, {0, 0, 0}, false},
        {"inverted axes", {0, 0, 0}, kUncal, {0.5f, 0.5f, 0, 0}, true, true, {-0.5f, 0.5f, 0}, false},
        {"calibrated spans", {0, 0, 0}, {0.4f, 0.2f, 1, 20}, {1, 1, 0.5f, 0.5f}, false, false,
         {0.4f, -0.2f, 1.0f / 19}, true},
        {"eightfold cap", {0, 0, 0}, kUncal, {0, 0, 0.05f, 0.03f}, false, false, {0, 0, 7.0f / 9}, true},
        {"pan clamped", {0.9f, 0, 0}, kUncal, {1, 0, 0, 0}, false, false, {1, 0, 0}, false},
        {"NaN side ignored", {0, 0, 0}, kUncal, {0, 0, NAN, 0.5f}, false, false, {0, 0, 1.0f / 9}, true},
        // Zoom range 0..2 makes the magnification at zoom 0 equal to 0: counted as 1.
        {"magnification below 1", {0, 0, 0}, {0, 0, 0, 2}, {0.5f, 0, 0, 0}, false, false, {0.5f, 0, 0}, false},
        // A calibrated minimum of 0 puts the magnification below 1 near the
        // wide end; a box larger than the view still never zooms in.
        {"zoom out with minimum 0 near wide", {0, 0, 0.02f}, {0, 0, 0, 10}, {0, 0, 2, 2}, false, false,
         {0, 0, 0.02f}, true},
        {"zoom out with minimum 0", {0, 0, 0.5f}, {0, 0, 0, 10}, {0, 0, 2, 2}, false, false, {0, 0, 0.25f}, true},
        {"non-finite status", {NAN, INFINITY, NAN}, kUncal, {0, 0, 0.5f, 0.5f}, false, false, {0, 0, 1.0f / 9},
         true},
        {"non-finite calibration", {0, 0, 0}, {NAN, INFINITY, INFINITY, INFINITY}, {0.5f, 0, 0, 0}, false, false,
         {0.5f, 0, 0}, false},
    };
    for (const Case& c : cases) {
        AreaZoomTarget t = computeAreaZoom(c.status, c.cal, c.region, c.invert_pan, c.invert_tilt);
        EXPECT_NEAR(t.target.pan, c.expect.pan, 1e-5) << c.name;
        EXPECT_NEAR(t.target.tilt, c.expect.tilt, 1e-5) << c.name;
        EXPECT_NEAR(t.target.zoom, c.expect.zoom, 1e-5) << c.name;
        EXPECT_EQ(t.with_zoom, c.with_zoom) << c.name;
        // Whatever the inputs, NaN and infinity included, every target coordinate must come out
        // finite.
        EXPECT_TRUE(std::isfinite(t.target.pan) && std::isfinite(t.target.tilt) && std::isfinite(t.target.zoom))
            << c.name;
    }
}

TEST(AreaZoom, DefaultsReported) {
    AreaZoomTarget t = computeAreaZoom({}, kUncal, {0.5f, -0.5f, 0.25f, 0.1f}, false, false);
    EXPECT_EQ(t.zoom_min, 1);
    EXPECT_EQ(t.zoom_max, 10);
    EXPECT_EQ(t.pan_span, 1);
    EXPECT_EQ(t.tilt_span, 1);
}

// A NaN clamps to the upper bound, not the lower.
TEST(AreaZoom, ClampNaNGivesHigh) {
    EXPECT_EQ(clampPtz(NAN, -1, 1), 1);
    EXPECT_EQ(clampPtz(-3, -1, 1), -1);
}
