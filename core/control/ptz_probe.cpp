#include "core/control/ptz_probe.h"

void probePtz(CameraObject*, int32_t, const std::string&, uint16_t, uint16_t, const std::string&, const std::string&,
              int64_t, uint64_t, bool, bool, uint8_t) {}
