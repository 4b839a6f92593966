#pragma once
// The camera manager: when a camera connects, reconnects, pauses and stops.
// Internal operations shared with the connect worker and the stream engine.

#include <cstdint>

#include "core/core_error.h"
#include "core/runtime_records.h"

// Creates a camera's object with its first StreamState and appends it to the list.
Result<CameraObject*> addCamera();
void updateCameraActivity(int32_t camera);
void reconnectCamera(int32_t camera, bool keep);
void spawnConnectWorker(CameraObject* object, int32_t camera);
void stopStream(CameraObject* object);
void stopStreamState(StreamState* state);
void discardPendingStream(CameraObject* object);
void drainRetiredStreams(CameraObject* object);
void clearCameraUi(CameraObject* object, int32_t camera);
bool isStreaming(StreamState* state);
void freeProfiles(CameraObject* object);
void resetImagingState(ControlState& control);  // caller holds the control lock
void freeControlState(ControlState& control);   // caller holds the control lock
