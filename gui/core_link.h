#pragma once
// The GUI's typed link to the core: one call per entry point of the table the
// core handed to gui_run. A slot the table leaves empty (a test bridge may)
// makes its call do nothing, so callers never check. Entry points the GUI does
// not call have no method here.
#include <cstdint>
#include <string>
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
    static void recordStart(int camera, const std::string& path, int recordFormat);
    static void recordStop(int camera);
    static void activeView(const std::vector<uint32_t>& cameras);
    // Camera control.
    static void ptzMove(int camera, float pan, float tilt, float zoom, int seconds);
    static void ptzNudge(int camera, float pan, float tilt, float zoom);
    static void ptzStop(int camera);
    static void ptzHome(int camera);
    static void presetGoto(int camera, const std::string& token);
    static void presetSet(int camera, const std::string& name);
    static void presetRemove(int camera, const std::string& token);
    static void focusMove(int camera, float speed);
    static void focusStop(int camera);
    static void focusAuto(int camera, bool on);
    static void irisStep(int camera, float step);
    static void releaseFrame(int camera, StreamState* owner, AVFrame* frame);
    static void releaseBuffer(int camera, StreamState* owner, FrameBuffer* buffer);
    // The camera's cell in pixels; the core scales larger frames down to it.
    static void cellSize(int camera, int width, int height);
    // A snapshot wants the stream's full resolution: from the next frame on,
    // the camera's frames keep their full size (FramePayload::fullSize) until
    // endFullSizeFrames.
    static void requestFullSizeFrame(int camera);
    static void endFullSizeFrames(int camera);
    static void areaZoom(int camera, float cx, float cy, float w, float h);
};
