/*
 * Pure geometry shared by the renderer and area zoom: the letterboxed picture rectangle, the
 * pixel-to-NDC mapping with its y flip, and the drag band clamped to the client area with its
 * 1-pixel inset.
 */
#include "gui/render/letterbox.h"

#include <algorithm>
#include <cmath>

PixelRect letterboxRect(float clientWidth, float clientHeight, float aspect, bool stretch) {
    if (clientWidth <= 0 || clientHeight <= 0) return {};
    if (stretch) return {0, 0, clientWidth, clientHeight};
    if (!(aspect > 0) || !std::isfinite(aspect)) return {};
    float w = clientWidth;
    float h = clientHeight;
    // An area wider than the frame is limited by its height: 1920x1080 with aspect 4/3 gives w
    // 1440 and x 240, so bars go left and right; a narrower area keeps its full width and h
    // shrinks.
    if (clientWidth / clientHeight > aspect) {
        w = aspect * clientHeight;
    } else {
        h = clientWidth / aspect;
    }
    return {(clientWidth - w) / 2, (clientHeight - h) / 2, w, h};
}

NdcRect toNdc(const PixelRect& r, float areaWidth, float areaHeight) {
    if (areaWidth <= 0 || areaHeight <= 0) return {};
    return {2 * r.x / areaWidth - 1, 1 - 2 * r.y / areaHeight, 2 * (r.x + r.width) / areaWidth - 1,
            1 - 2 * (r.y + r.height) / areaHeight};
}

PixelRect normalisedBand(int x0, int y0, int x1, int y1, int clientWidth, int clientHeight) {
    // The floor of 1 keeps std::clamp's low bound 0 from exceeding its high bound when the client
    // size is zero or negative.
    int w = std::max(clientWidth, 1);
    int h = std::max(clientHeight, 1);
    int left = std::clamp(std::min(x0, x1), 0, w);
    int right = std::clamp(std::max(x0, x1), 0, w);
    int top = std::clamp(std::min(y0, y1), 0, h);
    int bottom = std::clamp(std::max(y0, y1), 0, h);
    return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
            static_cast<float>(bottom - top)};
}

bool bandHasInnerPass(const PixelRect& band) { return band.width > 2 && band.height > 2; }

PixelRect insetBand(const PixelRect& band) { return {band.x + 1, band.y + 1, band.width - 2, band.height - 2}; }
