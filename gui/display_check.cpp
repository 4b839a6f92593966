/*
 * Opens the display named by DISPLAY at construction and keeps it open until destruction;
 * otherwise it records the problem line.
 */
#include "gui/display_check.h"

#include <cstdlib>

#include <X11/Xlib.h>

DisplayCheck::DisplayCheck() {
    const char* name = std::getenv("DISPLAY");
    // An unset and an empty DISPLAY count the same, and XOpenDisplay is not tried.
    if (!name || !*name) {
        problem_ = "cannot open display: DISPLAY is not set";
        return;
    }
    connection_ = XOpenDisplay(name);
    if (!connection_) problem_ = std::string("cannot open display \"") + name + "\"";
}

DisplayCheck::~DisplayCheck() {
    if (connection_) XCloseDisplay(connection_);
}
