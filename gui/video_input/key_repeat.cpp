/*
 * Reads the X server's current auto-repeat delay for the core keyboard through XKB, giving -1
 * without a display.
 */
#include "gui/video_input/key_repeat.h"

#include <wx/utils.h>

#include <X11/XKBlib.h>

int keyRepeatDelayMs() {
    Display* display = static_cast<Display*>(wxGetX11Display());
    if (!display) return -1;
    unsigned int delay = 0, interval = 0;
    if (!XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval)) return -1;
    return static_cast<int>(delay);
}
