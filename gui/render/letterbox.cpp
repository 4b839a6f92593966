#include "gui/render/letterbox.h"

#include <algorithm>

PixelRect letterboxRect(float clientWidth, float clientHeight, int frameWidth, int frameHeight, bool stretch) {
    if (clientWidth <= 0 || clientHeight <= 0) return {};
    if (stretch) return {0, 0, clientWidth, clientHeight};
    if (frameWidth <= 0 || frameHeight <= 0) return {};
    float fw = static_cast<float>(frameWidth);
    float fh = static_cast<float>(frameHeight);
    float w = clientWidth;
    float h = clientHeight;
    if (clientWidth / clientHeight > fw / fh) {
        w = clientHeight * fw / fh;
    } else {
        h = clientWidth * fh / fw;
    }
    return {(clientWidth - w) / 2, (clientHeight - h) / 2, w, h};
}

NdcRect toNdc(const PixelRect& r, float areaWidth, float areaHeight) {
    if (areaWidth <= 0 || areaHeight <= 0) return {};
    return {2 * r.x / areaWidth - 1, 1 - 2 * r.y / areaHeight, 2 * (r.x + r.width) / areaWidth - 1,
            1 - 2 * (r.y + r.height) / areaHeight};
}

PixelRect normalisedBand(int x0, int y0, int x1, int y1, int clientWidth, int clientHeight) {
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
