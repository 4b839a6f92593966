#pragma once
// Where the picture goes inside a cell, and the area-zoom rectangle: pure
// geometry in device pixels, no GL.

#include "gui/pixel_rect.h"

// The picture's rectangle in a client area as the cell shows it: the whole
// area when stretching, else the largest rectangle of the frame's aspect
// (width / height) centred, with letterbox or pillarbox bars (not rounded).
// Both the renderer and area zoom measure the picture with it. Empty when a
// client side is not positive, or (not stretching) the aspect is not a
// positive finite number.
PixelRect letterboxRect(float clientWidth, float clientHeight, float aspect, bool stretch);

// A rectangle in normalised device coordinates (x to the right, y up).
struct NdcRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Pixel rectangle (origin top left, y down) of a W x H area in device coordinates.
NdcRect toNdc(const PixelRect& r, float areaWidth, float areaHeight);

// The area-zoom band from two corners in any order, clamped to the client area
// (each side at least 1).
PixelRect normalisedBand(int x0, int y0, int x1, int y1, int clientWidth, int clientHeight);
// The inner pass is drawn only for bands wider and taller than 2 pixels; it is
// the band inset by 1 pixel on every side.
bool bandHasInnerPass(const PixelRect& band);
PixelRect insetBand(const PixelRect& band);
