/*
 * Builds the fixtures for live-camera tests. makeColourClip calls ffmpeg to write a clip file,
 * cameraElement formats one devices-file entry, and ClipCameras runs the simulated RTSP server and
 * then one simulated ONVIF camera per addCamera call. serve has to run first, because each
 * camera's stream URI embeds rtspPort_, which stays 0 until the server prints its READY line.
 */
#include "tests/support/clip_cameras.h"

#include <cstdlib>

bool makeColourClip(const std::string& path, const std::string& colour, const std::string& size) {
    // -x264-params aud=1 adds the delimiters, -g 25 at rate 25 puts a key frame every second, and
    // -f h264 writes a raw Annex B stream with no container.
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=" + colour +
                            ":size=" + size +
                            ":rate=25 -t 2 -c:v libx264 -preset ultrafast -tune zerolatency -bf 0 -g 25 "
                            "-x264-params aud=1 -bsf:v h264_mp4toannexb -pix_fmt yuv420p -f h264 '" + path + "'";
    // std::system returns the shell's wait status, so only a clean zero exit of ffmpeg counts as
    // success.
    return std::system(cmd.c_str()) == 0;
}

std::string cameraElement(int i, int onvifPort, int rtspPort, bool connect) {
    return "  <Camera id=\"0000000" + std::to_string(i) + "-0000-4000-8000-00000000000" + std::to_string(i) +
           "\" name=\"Camera " + std::to_string(i + 1) + "\" host=\"127.0.0.1\" onvif_port=\"" +
           std::to_string(onvifPort) + "\" rtsp_port=\"" + std::to_string(rtspPort) +
           "\" username=\"admin\" password=\"secret\" connect=\"" + (connect ? "1" : "0") + "\" />\n";
}

bool ClipCameras::serve(const std::vector<std::string>& mounts) {
    std::vector<std::string> argv{systemPython(), simScript("rtsp_server.py")};
    for (const std::string& m : mounts) {
        argv.push_back("--mount");
        argv.push_back(m);
    }
    rtspPort_ = rtsp_.startAndWaitReady(argv);
    return rtspPort_ > 0;
}

int ClipCameras::addCamera(const std::string& path, const std::string& host) {
    cameras_.push_back(std::make_unique<ChildProcess>());
    return cameras_.back()->startAndWaitReady({systemPython(), simScript("onvif_camera.py"), "--stream-uri",
                                                "rtsp://" + host + ":" + std::to_string(rtspPort_) + path});
}
