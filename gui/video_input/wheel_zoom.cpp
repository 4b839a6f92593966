/*
 * Turns a wheel notch into a direction and picks the zoom action. The video panel nudges only
 * continuous-zoom cameras; the window moves a zooming camera and swallows the rest.
 */
#include "gui/video_input/wheel_zoom.h"

#include "boundary/caps_records.h"

int wheelZoomSign(int rotation, bool verticalAxis) {
    if (!verticalAxis || rotation == 0) return 0;
    return rotation > 0 ? 1 : -1;
}

WheelZoom panelWheelZoom(bool hasPtz, uint32_t ptzFlags) {
    return hasPtz && (ptzFlags & PTZ_CAP_CONTINUOUS_ZOOM) ? WheelZoom::nudge : WheelZoom::pass;
}

WheelZoom windowWheelZoom(bool hasPtz, uint32_t ptzFlags) {
    // Either zoom kind is enough for a timed move. A camera without PTZ or zoom still consumes the
    // notch, so it goes no further.
    if (!hasPtz || !(ptzFlags & (PTZ_CAP_CONTINUOUS_ZOOM | PTZ_CAP_ABSOLUTE_ZOOM))) return WheelZoom::swallow;
    return WheelZoom::move;
}
