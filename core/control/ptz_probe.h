#pragma once
// The PTZ probe run on the connect worker at the end of every successful connect.
#include <cstdint>
#include <string>

#include "core/runtime_records.h"

void probePtz(CameraObject* object, int32_t camera, const std::string& host, uint16_t onvif_port, uint16_t web_port,
              const std::string& username, const std::string& password, int64_t clock_offset_s,
              uint64_t chosen_profile, bool invert_pan, bool invert_tilt, uint8_t backend);
