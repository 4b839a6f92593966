#pragma once
// The GUI's one rectangle type: device pixels, origin top left, y down. Float,
// so a picture's letterbox is not rounded; a grid cell's place holds whole
// pixels.

struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};
