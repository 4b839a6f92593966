#pragma once
// The wheel over a cell: which zoom command a notch gives. Pure.
#include <cstdint>

enum class WheelZoom {
    pass,     // not for this handler: the event goes on
    swallow,  // over a cell whose camera cannot zoom: consumed, nothing sent
    nudge,    // a zoom nudge (the camera zooms continuously)
    move,     // a 2-second zoom move, stopped after the last notch
};

constexpr int WHEEL_STOP_MS = 200;

// Direction of a notch: +1 zoom in, -1 out, 0 for a rotation of 0 or a
// horizontal wheel (both do nothing).
int wheelZoomSign(int rotation, bool verticalAxis);

// The video panel's own handler: only cameras with continuous zoom.
WheelZoom panelWheelZoom(bool hasPtz, uint32_t ptzFlags);
// The main window's handler, for a notch no panel took, over a cell.
WheelZoom windowWheelZoom(bool hasPtz, uint32_t ptzFlags);
