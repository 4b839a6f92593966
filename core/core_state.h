#pragma once
// Process-wide core state: the camera list (a fixed array of 128 slots with an
// atomic count published after a slot is filled, so readers never see a
// reallocation), the quitting flag and the active view.

#include <array>
#include <atomic>
#include <cstdint>

#include "boundary/limits.h"
#include "core/runtime_records.h"

struct CoreState {
    // A slot is written once, before camera_count is raised past it (release);
    // read-only after. Readers load camera_count (acquire) first.
    std::array<CameraObject*, MAX_CAMERAS> cameras{};
    std::atomic<int32_t> camera_count{0};

    // Any thread (atomics).
    std::atomic<bool> quitting{false};
    std::array<std::atomic<bool>, MAX_CAMERAS> active_view{};
    std::atomic<bool> view_set{false};
};

CoreState& coreState();

// The object of a camera index, or null when the index names no camera.
CameraObject* cameraObject(int32_t camera);
int32_t cameraObjectCount();
