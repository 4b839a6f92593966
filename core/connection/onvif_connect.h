#pragma once
// One connect attempt of a camera over ONVIF: clock offset, identity and model
// database match, profiles, profile choice, stream address, the stream engine
// start (or seamless switch), then the PTZ and imaging probes.

#include <cstdint>

#include "foundation/core_error.h"
#include "core/runtime_records.h"

// Runs on the camera's connect worker. ConnectStopped when the camera's stop
// was requested during the attempt. kept_stream (when given) tells whether it
// was a quiet reconnect, one that kept the playing stream throughout: when such
// an attempt fails, the stream, its status, its controls and its chosen
// profile are as they were.
Status connectCamera(CameraObject* object, int32_t camera, bool* kept_stream = nullptr);
