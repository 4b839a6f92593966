#pragma once
#include <cstdint>
// Thread body of one connect attempt for a camera (started by spawnConnectWorker).
void connectWorkerMain(int32_t camera);
