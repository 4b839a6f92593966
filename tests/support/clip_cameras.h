#pragma once
// Coloured H.264 clips served by the simulated RTSP server, and simulated ONVIF
// cameras that point at them: the set-up of the tests that drive the real
// window with live cameras.

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

// Writes a 2 s clip of one colour ("0xRRGGBB") as a raw H.264 stream with an
// access unit delimiter on each frame and a key frame each second, the form
// the RTSP server loops.
bool makeColourClip(const std::string& path, const std::string& colour, const std::string& size = "320x240");

// One <Camera> element of the devices file: camera i ("Camera i+1") at 127.0.0.1 on these ports, admin/secret.
std::string cameraElement(int i, int onvifPort, int rtspPort, bool connect = true);

class ClipCameras {
public:
    // Starts the RTSP server with these mounts ("/name=clip[,audio]"); false when it did not come up.
    bool serve(const std::vector<std::string>& mounts);
    // Starts one simulated ONVIF camera whose stream URI is rtsp://<host>:<rtspPort()><path>; returns its
    // port or 0.
    int addCamera(const std::string& path, const std::string& host = "192.168.1.10");
    int rtspPort() const { return rtspPort_; }
    ChildProcess& rtsp() { return rtsp_; }

private:
    ChildProcess rtsp_;
    int rtspPort_ = 0;
    std::vector<std::unique_ptr<ChildProcess>> cameras_;
};
