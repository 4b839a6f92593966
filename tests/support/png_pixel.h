#pragma once
// One pixel of a PNG file (a screenshot), read with ImageMagick's convert.
#include <string>

struct Rgb {
    int r = -1, g = -1, b = -1;
};

// The pixel at x, y as 0-255 channels; -1 each when it could not be read.
Rgb pngPixel(const std::string& png, int x, int y);
