#include "core/control/command_worker.h"

void startCommandWorker(CameraObject*, int32_t) {}
