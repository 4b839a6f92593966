/*
 * Builds the start state for window tests that run the GUI half alone: one static record is zeroed
 * and then filled with count loopback cameras and a fixed 1000x700 window. One camera can be left
 * unconnected. Each call clears and refills the same record and returns it by value.
 */
#include "tests/gui/loopback_state.h"

#include <cstdio>
#include <cstring>

StateSnapshot loopbackCameras(int count, int notConnected) {
    static StateSnapshot s{};  // large: kept off the stack
    std::memset(&s, 0, sizeof s);  // a plain C record
    s.camera_count = count;
    s.show_captions = 1;
    s.window_x = 0;
    s.window_y = 0;
    s.window_w = 1000;
    s.window_h = 700;
    s.window_screen = -1;
    for (int i = 0; i < count; ++i) {
        CameraRecord& c = s.cameras[i];
        std::snprintf(c.id, sizeof c.id, "0000000%d-0000-4000-8000-000000000000", i);
        std::snprintf(c.name, sizeof c.name, "Camera %d", i + 1);
        std::snprintf(c.host, sizeof c.host, "127.0.0.1");
        // notConnected of -1 matches no index, so every camera connects.
        c.connect = i == notConnected ? 0 : 1;
        c.grid_profile = -1;
        c.focus_profile = -1;
    }
    return s;
}
