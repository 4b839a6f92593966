#include "core/connection/connect_worker.h"

void connectWorkerMain(int32_t) {}
