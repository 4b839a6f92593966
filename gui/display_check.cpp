#include "gui/display_check.h"

#include <cstdlib>

#include <X11/Xlib.h>

std::string displayProblem() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return "cannot open display: DISPLAY is not set";
    Display* display = XOpenDisplay(name);
    if (!display) return std::string("cannot open display \"") + name + "\"";
    XCloseDisplay(display);
    return {};
}
