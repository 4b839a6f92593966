#pragma once
// What the main window knows of each camera beyond its record: one view per
// camera index, kept on the GUI thread.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "boundary/limits.h"

struct PtzUiState {
    bool hasPtz = false;
    uint32_t flags = 0;
    uint32_t maxPresets = 0;
    std::vector<std::pair<std::string, std::string>> presets;  // (name, token)
};

struct ImagingUiState {
    bool hasImaging = false;
    uint32_t flags = 0;
    uint32_t autoFocus = 0;
};

struct CameraView {
    std::string statusText = "Not connected";  // last status text from the core
    std::vector<std::string> profileNames;     // stream profiles, in the order received
    PtzUiState ptzUi;
    ImagingUiState imagingUi;
    int framesPresented = 0;              // frames handed to a presenter
    float cameraAspect = 0;               // picture width / height; 0 until a frame was seen
    int sentOverride = -1;                // stream override last sent to the core (-1 none)
    bool wanted = false;                  // the user wants it connected (reconnects follow this)
};

class CameraViews {
public:
    // The camera's view; null outside 0..MAX_CAMERAS-1.
    CameraView* find(int camera) {
        return camera >= 0 && camera < MAX_CAMERAS ? &views[static_cast<size_t>(camera)] : nullptr;
    }
    const CameraView* find(int camera) const {
        return camera >= 0 && camera < MAX_CAMERAS ? &views[static_cast<size_t>(camera)] : nullptr;
    }
    // For an index already checked.
    CameraView& operator[](int camera) { return views[static_cast<size_t>(camera)]; }
    const CameraView& operator[](int camera) const { return views[static_cast<size_t>(camera)]; }

private:
    std::array<CameraView, MAX_CAMERAS> views;
};
