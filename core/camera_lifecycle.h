#pragma once
// The life cycle of one camera: its states, their transitions, and the one
// place that decides whether the camera is still wanted. Whatever starts a
// stream, publishes controls or arms the command worker does so through
// startWhileWanted/publishWhileWanted, under the same life lock as the entry
// points that change the wish; every stop goes through stopCamera.

#include <cstdint>
#include <functional>

#include "core/runtime_records.h"

enum class LifeEvent : uint8_t {
    attempt_begun,    // a connect attempt starts (a quiet one keeps a playing stream)
    restarted,        // a connect attempt starts after its stream was stopped
    stream_started,   // the attempt started (or kept) a stream
    attempt_failed,   // the attempt ended without a stream
    disconnected,     // the user disconnected the camera
    paused,           // the camera left the active view
    deleted,          // the camera was deleted
    quit,             // the program is quitting
};

// The state a camera is in after event; a deleted camera stays deleted.
CameraLife nextLife(CameraLife from, LifeEvent event);
const char* cameraLifeName(CameraLife life);

// Applies event to the camera's life; the caller holds the life lock.
void changeLife(CameraObject* object, LifeEvent event) REQUIRES(object->life_lock);

// The wish: wanted, in the active view, not deleted, not quitting. Read
// under the life lock when it decides a start or a publication.
bool cameraWanted(const CameraObject* object);

// Begins a connect attempt when the camera is wanted and none is running:
// sets connecting, clears the stop and settings-changed requests and applies
// event, all under the life lock. False (nothing changed) otherwise.
bool beginAttemptIfWanted(CameraObject* object, LifeEvent event);

// The end of an attempt on the connect worker, under the life lock: takes the
// settings-changed request and returns true when the worker begins again with
// the new settings (the camera still wanted; the old stream is stopped, or
// only its switch candidate when keep). Otherwise clears connecting and, when
// failed, records the failure.
bool endAttempt(CameraObject* object, bool failed, bool keep);

// Runs start under the life lock when the camera is wanted and its attempt
// was not stopped; false otherwise (start not run). start must not block.
bool startWhileWanted(CameraObject* object, const std::function<void()>& start);

// Publishes PTZ or imaging controls (or arms the command worker) under the
// life lock when the camera is wanted and its attempt was not stopped. An
// unwanted camera gets its command queue closed instead. False when not published.
bool publishWhileWanted(CameraObject* object, const std::function<void()>& publish);

// The user's wish to see the camera (connect), under the life lock.
void setCameraWanted(CameraObject* object);

// A settings change of a camera whose attempt runs: the attempt is stopped
// and its worker begins again with the new settings. False (nothing asked)
// when no attempt runs, all under the life lock.
bool restartRunningAttempt(CameraObject* object);

// Why a camera stops; reconnecting is only ever passed to onCameraStopping.
enum class StopReason : uint8_t { disconnected, paused, deleted, quit, reconnecting };

// The one stop of a camera: changes the wish for reason, stops the attempt
// and the stream (without waiting for any thread), takes the controls back,
// and says why in the status. Returns at once on any thread.
void stopCamera(CameraObject* object, int32_t camera, StopReason reason);

// Pauses a wanted camera that is out of the active view and still runs
// something, unless it records: a recording camera keeps its stream, and its
// recording, until the recording ends (onRecordingEnded brings it here again).
// The check and the stop are one step under the life lock, so a camera brought
// back into view meanwhile is never paused. Any thread; returns at once.
void pauseOutOfView(CameraObject* object, int32_t camera);

// pauseOutOfView for a stream thread whose recording ended: it never waits for
// the life lock while giveUp() holds (its stream is being stopped or replaced,
// and the stopper, holding that lock, may be joining this very thread). Tries
// again every millisecond until the lock is had or giveUp() holds; then the
// pause is owed (pause_owed), and the stream thread that replaces this one
// makes it once it reads (pauseIfOwed). After a stop nothing takes over: the
// camera's next stream makes the pause check, which pauses only a camera
// out of the view that does not record, as any view change would.
void pauseOutOfViewUnless(CameraObject* object, int32_t camera, const std::function<bool()>& giveUp);

// A stream thread of the camera, for every packet read: makes an owed pause,
// as pauseOutOfViewUnless (it owes it again while giveUp() holds).
void pauseIfOwed(CameraObject* object, int32_t camera, const std::function<bool()>& giveUp);

// The one place to halt what a camera still does on the device (such as a
// running PTZ move) when it stops or starts over: called by stopCamera under
// the life lock for a disconnect, pause, delete or quit, and by
// reconnectCamera (reason reconnecting) when a new attempt begins. Must not
// block: work on the network goes to the camera's own threads.
void onCameraStopping(CameraObject* object, int32_t camera, StopReason reason);
