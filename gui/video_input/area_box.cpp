/*
 * Turns a press and release point in client pixels into a zoom request relative to the letterboxed
 * picture. The box is clipped to the picture rectangle from letterboxRect and expressed as a
 * centre in -1..1 and a size as fractions. A box below 5 % in either direction becomes a re-centre
 * on the release point with zero size.
 */
#include "gui/video_input/area_box.h"

#include <algorithm>
#include <cmath>

#include "gui/render/letterbox.h"

namespace {
constexpr int MIN_PANEL = 8;
constexpr float MIN_FRACTION = 0.05f;
}  // namespace

AreaZoomBox areaZoomBox(int panelWidth, int panelHeight, float aspect, bool stretch, BoxPoint p0, BoxPoint p1) {
    AreaZoomBox out;
    // !(aspect > 0) also rejects NaN, and isfinite rejects infinity; send stays false in these
    // cases.
    if (panelWidth < MIN_PANEL || panelHeight < MIN_PANEL || !(aspect > 0) || !std::isfinite(aspect)) return out;
    const PixelRect pic =
        letterboxRect(static_cast<float>(panelWidth), static_cast<float>(panelHeight), aspect, stretch);
    if (!(pic.width > 0) || !(pic.height > 0)) return out;
    const float x0 = static_cast<float>(p0.x), y0 = static_cast<float>(p0.y);
    const float x1 = static_cast<float>(p1.x), y1 = static_cast<float>(p1.y);
    // min/max make the drag direction irrelevant before clipping to the picture.
    const float loX = std::max(pic.x, std::min(x0, x1)), loY = std::max(pic.y, std::min(y0, y1));
    const float hiX = std::min(pic.x + pic.width, std::max(x0, x1));
    const float hiY = std::min(pic.y + pic.height, std::max(y0, y1));
    // A box lying wholly in the bars gives hi < lo and a negative fraction, which fails the
    // threshold and falls through to re-centring.
    const float fw = (hiX - loX) / pic.width, fh = (hiY - loY) / pic.height;
    out.send = true;
    if (fw >= MIN_FRACTION && fh >= MIN_FRACTION) {
        // On a picture at x 0 and 200 px wide, a box from 50 to 150 gives cx = 100/200*2-1 = 0 and
        // w = 0.5.
        out.cx = ((loX + hiX) / 2 - pic.x) / pic.width * 2 - 1;
        out.cy = ((loY + hiY) / 2 - pic.y) / pic.height * 2 - 1;
        out.w = fw;
        out.h = fh;
        return out;
    }
    // A click, or a box over the bars or too thin: re-centre on the release point.
    const float x = std::clamp(x1, pic.x, pic.x + pic.width), y = std::clamp(y1, pic.y, pic.y + pic.height);
    out.cx = (x - pic.x) / pic.width * 2 - 1;
    out.cy = (y - pic.y) / pic.height * 2 - 1;
    return out;
}
