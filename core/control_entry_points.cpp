/*
 * Turns each control callback into one PtzCommand on the camera's control queue. Every command
 * starts from commandOf with zeroed fields and duration 2, then gets the fields of its kind. push
 * drops the command without a word when the index names no camera, so a command for a missing
 * camera is lost without any report.
 */
#include "core/control_entry_points.h"

#include <string>

#include "core/command_queue.h"
#include "core/core_log.h"
#include "core/core_state.h"
#include "platform/float_text.h"

namespace entry_points {

namespace {

PtzCommand commandOf(PtzCommandKind kind) {
    PtzCommand command{};
    command.kind = kind;
    // Every kind starts with duration 2; only move replaces it, with ptzMoveDuration(timeout_s).
    command.duration = 2;
    return command;
}

void push(int32_t camera, const PtzCommand& command) {
    if (CameraObject* object = cameraObject(camera)) pushPtzCommand(object->control, command);
}

void pushSimple(int32_t camera, PtzCommandKind kind) { push(camera, commandOf(kind)); }

void pushVelocity(int32_t camera, PtzCommandKind kind, float pan, float tilt, float zoom, uint8_t duration) {
    PtzCommand command = commandOf(kind);
    // The three axes go through clampPtzVelocity before queuing; the other kinds' values are
    // stored as given.
    command.pan = clampPtzVelocity(pan);
    command.tilt = clampPtzVelocity(tilt);
    command.zoom = clampPtzVelocity(zoom);
    command.duration = duration;
    push(camera, command);
}

void pushNamed(int32_t camera, PtzCommandKind kind, const char* text) {
    // The camera is checked first so a name is never copied for a missing camera; a name that
    // setPtzCommandName refuses drops the command, with nothing logged.
    if (!cameraObject(camera)) return;
    PtzCommand command = commandOf(kind);
    if (!setPtzCommandName(command, text)) return;
    push(camera, command);
}

}  // namespace

void on_ptz_move(void*, int32_t camera, float pan, float tilt, float zoom, int32_t timeout_s) {
    pushVelocity(camera, PtzCommandKind::move, pan, tilt, zoom, ptzMoveDuration(timeout_s));
}

void on_ptz_nudge(void*, int32_t camera, float pan, float tilt, float zoom) {
    // A nudge passes duration 2 itself instead of taking a caller's timeout.
    pushVelocity(camera, PtzCommandKind::nudge, pan, tilt, zoom, 2);
}

void on_ptz_stop(void*, int32_t camera) { pushSimple(camera, PtzCommandKind::stop); }

void on_ptz_home(void*, int32_t camera) { pushSimple(camera, PtzCommandKind::home); }

void on_preset_goto(void*, int32_t camera, const char* token) {
    pushNamed(camera, PtzCommandKind::goto_preset, token);
}

void on_preset_set(void*, int32_t camera, const char* name) { pushNamed(camera, PtzCommandKind::set_preset, name); }

void on_preset_remove(void*, int32_t camera, const char* token) {
    pushNamed(camera, PtzCommandKind::remove_preset, token);
}

void on_area_zoom(void*, int32_t camera, float cx, float cy, float w, float h) {
    // Checked before logging, so no log line is written for an index that names no camera; the
    // region is logged to two decimals.
    if (!cameraObject(camera)) return;
    coreLog("[ptz] camera %d: area zoom region center (%s,%s) size %sx%s", camera,
            formatFloatDecimals(cx, 2).c_str(), formatFloatDecimals(cy, 2).c_str(), formatFloatDecimals(w, 2).c_str(),
            formatFloatDecimals(h, 2).c_str());
    PtzCommand command = commandOf(PtzCommandKind::zoom_area);
    command.cx = cx;
    command.cy = cy;
    command.w = w;
    command.h = h;
    push(camera, command);
}

void on_focus_move(void*, int32_t camera, float speed) {
    PtzCommand command = commandOf(PtzCommandKind::focus_move);
    command.focus_speed = speed;
    push(camera, command);
}

void on_focus_stop(void*, int32_t camera) { pushSimple(camera, PtzCommandKind::focus_stop); }

void on_focus_auto(void*, int32_t camera, int32_t on) {
    PtzCommand command = commandOf(PtzCommandKind::focus_auto);
    // Any nonzero value counts as on.
    command.on = on != 0;
    push(camera, command);
}

void on_iris_step(void*, int32_t camera, float step) {
    PtzCommand command = commandOf(PtzCommandKind::iris_step);
    command.iris_step = step;
    push(camera, command);
}

}  // namespace entry_points
