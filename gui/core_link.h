#pragma once
// The GUI's typed link to the core: one call per entry point of the table the
// core handed to gui_run. A slot the table leaves empty (a test bridge may)
// makes its call do nothing, so callers never check. Entry points the GUI does
// not call have no method here.
#include <cstdint>
#include <vector>

#include "boundary/core_callbacks.h"

struct CoreLink {
    static void ready();
    static void quit();
    static void connect(int camera);
    static void disconnect(int camera);
    // The camera's stream profile choice changed: reconnect with it.
    static void refresh(int camera);
    static void focusView(int camera, bool on);
    static void settingsChanged();
    static void deviceReset();
    static void streamOverride(int camera, int profile);
    static void activeView(const std::vector<uint32_t>& cameras);
    static void releaseFrame(int camera, StreamState* owner, AVFrame* frame);
    static void releaseBuffer(int camera, StreamState* owner, FrameBuffer* buffer);
    // Camera control: each call queues one command for the camera's command worker.
    static void ptzMove(int camera, float pan, float tilt, float zoom, int timeoutSeconds);
    static void ptzNudge(int camera, float pan, float tilt, float zoom);
    static void ptzStop(int camera);
    static void ptzHome(int camera);
    static void areaZoom(int camera, float cx, float cy, float w, float h);
};
