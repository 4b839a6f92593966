#include "core/connection/stream_switch.h"

Status startEngine(StreamState*, std::string_view) { return CoreError::NoUrl; }
Status startSeamlessSwitch(CameraObject*, int32_t, std::string_view) { return CoreError::NoUrl; }
