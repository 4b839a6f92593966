#include "core/camera_manager.h"

Result<CameraObject*> addCamera() { return CoreError::OutOfMemory; }
void updateCameraActivity(int32_t) {}
void reconnectCamera(int32_t, bool) {}
void spawnConnectWorker(CameraObject*, int32_t) {}
void stopStream(CameraObject*) {}
void stopStreamState(StreamState*) {}
void discardPendingStream(CameraObject*) {}
void drainRetiredStreams(CameraObject*) {}
void clearCameraUi(CameraObject*, int32_t) {}
bool isStreaming(StreamState*) { return false; }
void freeProfiles(CameraObject*) {}
void resetImagingState(ControlState&) {}
void freeControlState(ControlState&) {}
