#pragma once
// Hard (re)start of a stream engine and the seamless switch to a new address.
#include <cstdint>
#include <string_view>

#include "foundation/core_error.h"
#include "core/runtime_records.h"

Status startEngine(StreamState* state, std::string_view url);
// The candidate plays profile (the camera's profile index) once it takes over.
Status startSeamlessSwitch(CameraObject* object, int32_t camera, std::string_view url, uint64_t profile = 0);

// Stops the engine of one state and waits until it is idle: the state
// becomes stopping, the thread handle is taken out under the lock (only one
// stopper joins it). Never on the GUI thread (see requestStreamStop).
void stopEngine(StreamState* state);

// The candidate's hooks (run on the candidate's stream thread).
void onSwitchFirstFrame(StreamState* candidate);
void onSwitchFailed(StreamState* candidate);

// Stops a state that is no current one, waits (capped) until the GUI returned
// its frames and frees it; a state whose frames do not come back is kept.
void destroyStreamState(StreamState* state);
