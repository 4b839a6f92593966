/*
 * Each CoreLink method forwards its arguments to the matching function pointer in guiCallbacks,
 * with coreContext first, through call, which skips an empty slot. Booleans go as 1 or 0, strings
 * as c_str pointers valid only while the caller's string lives, and the camera vector as a data
 * pointer with an int32_t count. Some methods share one entry point with a fixed argument: refresh
 * passes 0, and requestFullSizeFrame and endFullSizeFrames pass 1 and 0 to on_full_size_frames.
 */
#include "gui/core_link.h"

#include "gui/bridge_state.h"

namespace {
// Calls a slot of the table when the core filled it.
template <class Slot, class... Args>
void call(Slot slot, Args... args) {
    // Arguments are taken by value and passed on unchanged, so the slot's parameter types decide
    // any conversion.
    if (slot) slot(coreContext, args...);
}
}  // namespace

void CoreLink::ready() { call(guiCallbacks.on_ready); }
void CoreLink::quit() { call(guiCallbacks.on_quit); }
void CoreLink::connect(int camera) { call(guiCallbacks.on_connect, camera); }
void CoreLink::disconnect(int camera) { call(guiCallbacks.on_disconnect, camera); }
// refresh always passes 0 as the entry point's second argument.
void CoreLink::refresh(int camera) { call(guiCallbacks.on_refresh, camera, 0); }
void CoreLink::focusView(int camera, bool on) { call(guiCallbacks.on_focus_view, camera, on ? 1 : 0); }
void CoreLink::settingsChanged() { call(guiCallbacks.on_settings_changed); }
void CoreLink::deviceReset() { call(guiCallbacks.on_device_reset); }
void CoreLink::streamOverride(int camera, int profile) { call(guiCallbacks.on_stream_override, camera, profile); }

void CoreLink::ptzMove(int camera, float pan, float tilt, float zoom, int seconds) {
    call(guiCallbacks.on_ptz_move, camera, pan, tilt, zoom, seconds);
}
void CoreLink::ptzNudge(int camera, float pan, float tilt, float zoom) {
    call(guiCallbacks.on_ptz_nudge, camera, pan, tilt, zoom);
}
void CoreLink::ptzStop(int camera) { call(guiCallbacks.on_ptz_stop, camera); }
void CoreLink::ptzHome(int camera) { call(guiCallbacks.on_ptz_home, camera); }
// The pointer is valid only during the call; the core has to copy the text to keep it.
void CoreLink::presetGoto(int camera, const std::string& token) { call(guiCallbacks.on_preset_goto, camera, token.c_str()); }
void CoreLink::presetSet(int camera, const std::string& name) { call(guiCallbacks.on_preset_set, camera, name.c_str()); }
void CoreLink::presetRemove(int camera, const std::string& token) {
    call(guiCallbacks.on_preset_remove, camera, token.c_str());
}
void CoreLink::focusMove(int camera, float speed) { call(guiCallbacks.on_focus_move, camera, speed); }
void CoreLink::focusStop(int camera) { call(guiCallbacks.on_focus_stop, camera); }
void CoreLink::focusAuto(int camera, bool on) { call(guiCallbacks.on_focus_auto, camera, on ? 1 : 0); }
void CoreLink::irisStep(int camera, float step) { call(guiCallbacks.on_iris_step, camera, step); }
void CoreLink::recordStart(int camera, const std::string& path, int recordFormat) {
    call(guiCallbacks.on_record_start, camera, path.c_str(), recordFormat);
}
void CoreLink::recordStop(int camera) { call(guiCallbacks.on_record_stop, camera); }

void CoreLink::activeView(const std::vector<uint32_t>& cameras) {
    // An empty vector gives a count of 0.
    call(guiCallbacks.on_active_view, cameras.data(), static_cast<int32_t>(cameras.size()));
}

void CoreLink::releaseFrame(int camera, StreamState* owner, AVFrame* frame) {
    call(guiCallbacks.on_release_frame, camera, owner, frame);
}

void CoreLink::releaseBuffer(int camera, StreamState* owner, FrameBuffer* buffer) {
    call(guiCallbacks.on_release_buffer, camera, owner, buffer);
}

void CoreLink::cellSize(int camera, int width, int height) { call(guiCallbacks.on_cell_size, camera, width, height); }
// Both calls share on_full_size_frames: 1 starts full-size frames, 0 ends them.
void CoreLink::requestFullSizeFrame(int camera) { call(guiCallbacks.on_full_size_frames, camera, 1); }
void CoreLink::endFullSizeFrames(int camera) { call(guiCallbacks.on_full_size_frames, camera, 0); }
void CoreLink::areaZoom(int camera, float cx, float cy, float w, float h) {
    call(guiCallbacks.on_area_zoom, camera, cx, cy, w, h);
}
