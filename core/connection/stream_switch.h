#pragma once
// Hard (re)start of a stream engine and the seamless switch to a new address.
#include <cstdint>
#include <string_view>

#include "core/core_error.h"
#include "core/runtime_records.h"

Status startEngine(StreamState* state, std::string_view url);
Status startSeamlessSwitch(CameraObject* object, int32_t camera, std::string_view url);
