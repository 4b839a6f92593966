#pragma once
// The wall benchmark's scenarios and the files they need: the looped media
// and the program's configuration for N cameras.
#include <string>
#include <vector>

struct WallScenario {
    std::string name;   // "sub16", "sub64", "sub128", "main16"
    int cameras = 0;
    int width = 0;      // of the grid stream
    int height = 0;
};

const std::vector<WallScenario>& wallScenarios();

// The H.264 file (25 fps, Annex B with access unit delimiters) the scenario's
// cameras stream, made in mediaDir on first use; empty on failure.
std::string wallMedia(const WallScenario& s, const std::string& mediaDir);

// Configuration for the cameras: camera i at 127.0.0.1:onvifPorts[i], RTSP on
// rtspPort, every camera connected, all on one grid (automatic up to 16
// cameras, else the smallest square that holds them) in a window filling a
// width x height screen.
std::string wallConfig(const std::vector<int>& onvifPorts, int rtspPort, int width, int height);
