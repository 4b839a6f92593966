#include "gui/core_link.h"

#include "gui/bridge_state.h"

namespace {
// Calls a slot of the table when the core filled it.
template <class Slot, class... Args>
void call(Slot slot, Args... args) {
    if (slot) slot(coreContext, args...);
}
}  // namespace

void CoreLink::ready() { call(guiCallbacks.on_ready); }
void CoreLink::quit() { call(guiCallbacks.on_quit); }
void CoreLink::connect(int camera) { call(guiCallbacks.on_connect, camera); }
void CoreLink::disconnect(int camera) { call(guiCallbacks.on_disconnect, camera); }
void CoreLink::refresh(int camera) { call(guiCallbacks.on_refresh, camera, 0); }
void CoreLink::focusView(int camera, bool on) { call(guiCallbacks.on_focus_view, camera, on ? 1 : 0); }
void CoreLink::settingsChanged() { call(guiCallbacks.on_settings_changed); }
void CoreLink::deviceReset() { call(guiCallbacks.on_device_reset); }
void CoreLink::streamOverride(int camera, int profile) { call(guiCallbacks.on_stream_override, camera, profile); }

void CoreLink::activeView(const std::vector<uint32_t>& cameras) {
    call(guiCallbacks.on_active_view, cameras.data(), static_cast<int32_t>(cameras.size()));
}

void CoreLink::releaseFrame(int camera, StreamState* owner, AVFrame* frame) {
    call(guiCallbacks.on_release_frame, camera, owner, frame);
}

void CoreLink::releaseBuffer(int camera, StreamState* owner, FrameBuffer* buffer) {
    call(guiCallbacks.on_release_buffer, camera, owner, buffer);
}

void CoreLink::ptzMove(int camera, float pan, float tilt, float zoom, int timeoutSeconds) {
    call(guiCallbacks.on_ptz_move, camera, pan, tilt, zoom, timeoutSeconds);
}
void CoreLink::ptzNudge(int camera, float pan, float tilt, float zoom) {
    call(guiCallbacks.on_ptz_nudge, camera, pan, tilt, zoom);
}
void CoreLink::ptzStop(int camera) { call(guiCallbacks.on_ptz_stop, camera); }
void CoreLink::ptzHome(int camera) { call(guiCallbacks.on_ptz_home, camera); }
void CoreLink::areaZoom(int camera, float cx, float cy, float w, float h) {
    call(guiCallbacks.on_area_zoom, camera, cx, cy, w, h);
}
