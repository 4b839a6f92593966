/*
 * Times from outside how long a window takes to map a new top-level window after Alt+F. It counts
 * viewable children of the root window, sends key events through XTEST and polls that count. Each
 * probe first focuses the window with xdotool. It then closes the menu with Escape and waits for
 * the count to fall back before the next probe.
 */
#include "bench/menu_probe.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

int viewableTopLevels(Display* d) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return -1;
    int viewable = 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a{};
        // Only IsViewable children count, so unmapped top-levels never move the count.
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) ++viewable;
    }
    if (children) XFree(children);
    return viewable;
}

// A zero modifier sends the key alone. Presses and releases nest so that Alt is held around the
// key. XFlush sends the events at once.
void tap(Display* d, KeySym modifier, KeySym key) {
    const KeyCode m = modifier ? XKeysymToKeycode(d, modifier) : 0;
    const KeyCode k = XKeysymToKeycode(d, key);
    if (m) XTestFakeKeyEvent(d, m, True, 0);
    XTestFakeKeyEvent(d, k, True, 0);
    XTestFakeKeyEvent(d, k, False, 0);
    if (m) XTestFakeKeyEvent(d, m, False, 0);
    XFlush(d);
}
}  // namespace

std::vector<double> probeMenuResponse(const std::string& display, const std::string& title, int count,
                                      double pauseSeconds, double timeoutMs) {
    std::vector<double> out;
    // xdotool finds the window and gives it the keyboard focus.
    const std::string focus = "DISPLAY=" + display + " xdotool search --onlyvisible --name '^" + title +
                              "$' windowfocus --sync >/dev/null 2>&1";
    Display* d = XOpenDisplay(display.c_str());
    // Without a display the result is empty, not a row of -1.
    if (!d) return out;
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::duration<double>(pauseSeconds));
        // A failed focus records -1 for this probe and sends no keys.
        if (std::system(focus.c_str()) != 0) {
            out.push_back(-1);
            continue;
        }
        const int before = viewableTopLevels(d);
        const Clock::time_point start = Clock::now();
        tap(d, XK_Alt_L, XK_f);
        double ms = -1;
        for (;;) {
            const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            // Polled every 2 ms; once a reading passes timeoutMs, ms stays -1.
            if (viewableTopLevels(d) > before) {
                ms = waited;
                break;
            }
            if (waited > timeoutMs) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        out.push_back(ms);
        tap(d, 0, XK_Escape);
        // Wait for the menu to go before the next probe.
        for (int j = 0; j < 500 && viewableTopLevels(d) > before; ++j)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
    return out;
}
