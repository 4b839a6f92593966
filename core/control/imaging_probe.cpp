#include "core/control/imaging_probe.h"

void probeImaging(CameraObject*, int32_t, const std::string&, uint16_t, const std::string&, const std::string&,
                  int64_t, uint64_t) {}
