#pragma once
// The camera manager: when a camera connects, reconnects, pauses and stops.
// Internal operations shared with the connect worker and the stream engine.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "foundation/core_error.h"
#include "core/runtime_records.h"

// Creates a camera's object with its first StreamState and appends it to the list.
Result<CameraObject*> addCamera();
void updateCameraActivity(int32_t camera);
void reconnectCamera(int32_t camera, bool keep);
// Starts a connect worker unless one is already connecting for this camera
// (connecting is a test-and-set: two workers never run for one camera).
void spawnConnectWorker(CameraObject* object, int32_t camera);
// Stops the camera's current stream and retires its pending and retired
// states, without waiting for any thread (see stream_teardown.cpp).
void stopStream(CameraObject* object);
void discardPendingStream(CameraObject* object);
void drainRetiredStreams(CameraObject* object);
// Tells the state's thread to stop and joins it on a teardown thread; returns at once.
void requestStreamStop(StreamState* state);
// Waits until the state is idle (its thread joined). False when it runs again,
// or when abandon becomes true first (checked every 100 ms).
bool waitStreamIdle(StreamState* state, const std::atomic<bool>* abandon);
// Stops a state that is no longer any camera's current one and frees it on a
// teardown thread once the GUI returned its frames.
void retireStreamState(StreamState* state);
// Waits (at most timeout) until every teardown thread has ended.
bool waitForTeardowns(std::chrono::milliseconds timeout);
void clearCameraUi(CameraObject* object, int32_t camera);
// Whether the camera runs anything (a connect attempt, its stream or a switch
// to a new one), and whether its stream records or a record request waits on
// it. The current stream is read under the object lock, so it is not retired
// meanwhile; the caller may hold the life lock.
bool cameraRuns(CameraObject* object);
bool cameraRecording(CameraObject* object);
// A recording of the camera ended (its file was finished or given up, or a
// start that had not begun was dropped): a camera kept streaming out of the
// view only for it is paused now. Any thread; never blocks.
void onRecordingEnded(int32_t camera);
bool isStreaming(StreamState* state);
void freeProfiles(CameraObject* object) REQUIRES(object->lock);
void resetImagingState(ControlState& control) REQUIRES(control.lock);
void freeControlState(ControlState& control) REQUIRES(control.lock);

// For the connect worker, after it cleared connecting at the end of an attempt
// (and after its own restart for changed settings, if any). An attempt that
// ended without a reported failure (success or ConnectStopped) while the camera
// is wanted, in view, not deleted and not streaming starts again at once; this
// covers a camera that came back into view while its previous attempt was
// being stopped. A failed attempt is left to the GUI's reconnect back-off.
void onConnectAttemptEnded(int32_t camera, bool failed);
