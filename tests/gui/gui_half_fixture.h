#pragma once
// What the window tests that drive the GUI half alone (no core) hand it: the
// start state and the cameras' pictures.
#include <cstdint>
#include <vector>

#include <string>

#include "boundary/bridge.h"
#include "tests/support/child_process.h"

// Every test picture is this size.
constexpr int FRAME_W = 320, FRAME_H = 180;

// count cameras on 127.0.0.1 named "Camera 1"..., captions on, a 1000x700
// window at 0,0; every camera connects except notConnected (-1: none).
StateSnapshot loopbackCameras(int count, int notConnected = -1);

// A FRAME_W x FRAME_H NV12 picture of one colour.
std::vector<uint8_t> solidNv12(uint8_t y, uint8_t u, uint8_t v);

// Camera i's picture: red, green, blue, white for i = 0..3.
const std::vector<uint8_t>& cameraPicture(int i);

// A private 1280 x 800 Xvfb for the window the GUI half opens in this process:
// DISPLAY names it, APPDATA is dataDir (the log goes to
// dataDir/HalvorineVivuvoz). False when the server did not start.
bool startPrivateDisplay(ChildProcess& xvfb, const std::string& dataDir);

// One run of the GUI half on its own display: a fresh data folder and the
// private Xvfb (ready says whether it started), both gone with the run.
struct PrivateDisplayRun {
    TempDir temp;
    ChildProcess xvfb;
    bool ready = startPrivateDisplay(xvfb, temp.path());
    std::string dir() const { return temp.path(); }
    std::string logPath() const { return temp.path() + "/HalvorineVivuvoz/halvorine-vivuvoz.log"; }
};

// The text of the status bar's right-hand field ("?" without a window). GUI thread.
std::string rightStatusText();
// The text of the status bar's settings field ("?" without a window). GUI thread.
std::string settingsStatusText();
