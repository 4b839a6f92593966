/*
 * Asks convert for three fx expressions that scale each channel of one pixel to 0-255; output that
 * does not parse as three integers yields Rgb's -1 defaults.
 */
#include "tests/support/png_pixel.h"

#include <sstream>

#include "tests/support/command_output.h"

Rgb pngPixel(const std::string& png, int x, int y) {
    const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
    std::istringstream in(commandOutput("convert '" + png + "' -format '%[fx:int(255*" + p + ".r)] %[fx:int(255*" + p +
                                        ".g)] %[fx:int(255*" + p + ".b)]' info: 2>/dev/null"));
    Rgb c;
    if (!(in >> c.r >> c.g >> c.b)) c = Rgb{};
    return c;
}
