#pragma once
// Texts of the status bar and of the reconnect notice. Pure functions.

#include <string>

struct StatusBarInputs {
    bool focusView = false;
    int selectedCamera = -1;
    std::string selectedName;  // "?" when unknown
    bool layoutShown = false;
    int layoutFilled = 0;      // regions with a camera
    int layoutRegions = 0;     // cell_count
    int layoutStreaming = 0;   // distinct streaming cameras of the layout
    bool allCamerasTab = false;
    int cameras = 0;           // cameras not deleted
    int layoutColumns = 0;
    int pageIndex = 0;
    int streaming = 0;
    bool fullScreen = false;
};

std::string leftStatusText(const StatusBarInputs& in);
std::string rightStatusText(const std::string& cameraName, const std::string& status);
std::string reconnectNotice(const std::string& cameraName, int delaySeconds);
// The previous run's last settings change never reached the configuration file at path.
std::string lastRunUnsavedNotice(const std::string& path);

// A status text that marks a streaming camera.
bool isStreamingStatus(const std::string& status);
