#pragma once
#include <cstdint>

#include "core/runtime_records.h"

// Starts the camera's command worker unless it already has one.
void startCommandWorker(CameraObject* object, int32_t camera);
