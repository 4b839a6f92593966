#pragma once
// The imaging probe run on the connect worker after the PTZ probe.
#include <cstdint>
#include <string>

#include "core/runtime_records.h"

void probeImaging(CameraObject* object, int32_t camera, const std::string& host, uint16_t onvif_port,
                  const std::string& username, const std::string& password, int64_t clock_offset_s,
                  uint64_t chosen_profile);
