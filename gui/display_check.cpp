#include "gui/display_check.h"

#include <cstdlib>

#include <X11/Xlib.h>

namespace {
Display* checkConnection = nullptr;  // main thread only
}  // namespace

std::string displayProblem() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return "cannot open display: DISPLAY is not set";
    releaseDisplayCheck();
    checkConnection = XOpenDisplay(name);
    if (!checkConnection) return std::string("cannot open display \"") + name + "\"";
    return {};
}

void releaseDisplayCheck() {
    if (checkConnection) XCloseDisplay(checkConnection);
    checkConnection = nullptr;
}
