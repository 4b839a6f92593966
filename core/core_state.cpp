/*
 * Holds the one process-wide CoreState and bounds-checks camera lookups against the published
 * camera count.
 */
#include "core/core_state.h"

CoreState& coreState() {
    static CoreState state;
    return state;
}

CameraObject* cameraObject(int32_t camera) {
    CoreState& s = coreState();
    // The acquire load pairs with the release that raises the count, so any slot below it is seen
    // filled.
    if (camera < 0 || camera >= s.camera_count.load(std::memory_order_acquire)) return nullptr;
    return s.cameras[static_cast<size_t>(camera)];
}

int32_t cameraObjectCount() { return coreState().camera_count.load(std::memory_order_acquire); }
