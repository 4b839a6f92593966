/*
 * Builds fixed inputs for GUI-half tests: a loopback camera start state and one solid picture per
 * camera. It also starts a private Xvfb and reads status bar fields from the live main frame.
 * loopbackCameras hands out a copy of one static record that it clears on each call. cameraPicture
 * builds its four pictures once, on first use.
 */
#include "tests/gui/gui_half_fixture.h"

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "gui/bridge_state.h"
#include "gui/main_frame.h"
#include "gui/status_panel.h"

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
        // The digit is i, so camera 0's id starts 00000000 and camera 1's starts 00000001.
        std::snprintf(c.id, sizeof c.id, "0000000%d-0000-4000-8000-000000000000", i);
        std::snprintf(c.name, sizeof c.name, "Camera %d", i + 1);
        std::snprintf(c.host, sizeof c.host, "127.0.0.1");
        // The default notConnected of -1 matches no index, so every camera connects.
        c.connect = i == notConnected ? 0 : 1;
        c.grid_profile = -1;
        c.focus_profile = -1;
    }
    return s;
}

std::vector<uint8_t> solidNv12(uint8_t y, uint8_t u, uint8_t v) {
    std::vector<uint8_t> img(static_cast<size_t>(FRAME_W) * FRAME_H * 3 / 2, y);
    // The interleaved U,V plane starts after the FRAME_W*FRAME_H luma bytes: 57600 of 86400 bytes,
    // leaving 14400 pairs.
    for (size_t i = static_cast<size_t>(FRAME_W) * FRAME_H; i + 1 < img.size(); i += 2) {
        img[i] = u;
        img[i + 1] = v;
    }
    return img;
}

const std::vector<uint8_t>& cameraPicture(int i) {
    static const std::vector<uint8_t> pictures[4] = {
        solidNv12(63, 102, 240),   // red
        solidNv12(173, 42, 26),    // green
        solidNv12(32, 240, 118),   // blue
        solidNv12(235, 128, 128),  // white
    };
    // Masking wraps the index, so camera 5 gets camera 1's green.
    return pictures[i & 3];
}

bool startPrivateDisplay(ChildProcess& xvfb, const std::string& dataDir) {
    std::string number;
    // With -displayfd 1, Xvfb picks a free display and prints its number on standard output, read
    // here as the first line.
    if (!xvfb.start({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}) ||
        !xvfb.waitForLine("", &number, std::chrono::seconds(15)) || number.empty())
        return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("APPDATA", dataDir.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    return true;
}

namespace {
StatusPanel* findStatusPanel(wxWindow* w) {
    // Depth-first search, returning the first StatusPanel met.
    if (auto* p = dynamic_cast<StatusPanel*>(w)) return p;
    for (wxWindow* child : w->GetChildren())
        if (StatusPanel* p = findStatusPanel(child)) return p;
    return nullptr;
}
}  // namespace

std::string rightStatusText() {
    MainFrame* f = mainFrame.load();
    StatusPanel* panel = f ? findStatusPanel(f) : nullptr;
    return panel ? panel->text(1).utf8_string() : "?";
}

std::string settingsStatusText() {
    MainFrame* f = mainFrame.load();
    StatusPanel* panel = f ? findStatusPanel(f) : nullptr;
    return panel ? panel->text(2).utf8_string() : "?";
}
