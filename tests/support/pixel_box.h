#pragma once
// The bounding box of the pixels of a screenshot that match: where a picture
// of one colour landed on the screen.

#include <algorithm>

struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
};

// Scans a width x height picture; matches(x, y) says whether that pixel belongs.
// An empty box (w == 0) when none does.
template <class Matches>
PixelBox pixelBox(int width, int height, Matches matches) {
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (matches(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}
