#pragma once
// Hard (re)start of a stream engine and the seamless switch to a new address.
#include <cstdint>
#include <string_view>

#include "foundation/core_error.h"
#include "core/runtime_records.h"

Status startEngine(StreamState* state, std::string_view url);
Status startSeamlessSwitch(CameraObject* object, int32_t camera, std::string_view url);

// Stops the engine of one state: the state becomes stopping, the thread
// handle is taken out under the lock (only one stopper joins it), and the
// state is idle once the thread has ended.
void stopEngine(StreamState* state);

// The candidate's hooks (run on the candidate's stream thread).
void onSwitchFirstFrame(StreamState* candidate);
void onSwitchFailed(StreamState* candidate);

// Stops a replaced state, waits until the GUI returned its frames, frees it.
void destroyStreamState(StreamState* state);
