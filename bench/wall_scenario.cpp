/*
 * Supplies the wall benchmark's fixed scenarios, makes each scenario's H.264 test stream with
 * ffmpeg on first use, and writes the program's XML configuration for a list of cameras. The media
 * file is named by frame size, so scenarios of equal size share one file.
 */
#include "bench/wall_scenario.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {
bool exists(const std::string& path) {
    struct stat st {};
    // A zero-length file counts as missing, so an empty output left by a failed encode is made
    // again.
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

std::string cameraElement(int i, int onvifPort, int rtspPort) {
    char id[40];
    // Ids are UUID-shaped and unique per camera: i = 0 gives 00000001-0000-4000-8000-000000000001.
    std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012x", i + 1, i + 1);
    return "  <Camera id=\"" + std::string(id) + "\" name=\"Camera " + std::to_string(i + 1) +
           "\" host=\"127.0.0.1\" onvif_port=\"" + std::to_string(onvifPort) + "\" rtsp_port=\"" +
           std::to_string(rtspPort) + "\" username=\"admin\" password=\"secret\" connect=\"1\" />\n";
}
}  // namespace

const std::vector<WallScenario>& wallScenarios() {
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const std::vector<WallScenario> all{
        {"sub16", 16, 640, 360},
        {"sub64", 64, 640, 360},
        {"sub128", 128, 640, 360},
        {"main16", 16, 1920, 1080},
    };
    return all;
}

std::string wallMedia(const WallScenario& s, const std::string& mediaDir) {
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    const std::string file = mediaDir + "/wall_" + size + ".h264";
    // sub16, sub64 and sub128 all map to wall_640x360.h264, so only the first of them to run pays
    // for encoding.
    if (exists(file)) return file;
    ::mkdir(mediaDir.c_str(), 0755);
    // A moving pattern, so every frame really differs; a keyframe every 2 s.
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + size +
                            ":rate=25 -t 4 -c:v libx264 -preset veryfast -bf 0 -g 50 -x264-params aud=1 "
                            "-pix_fmt yuv420p -bsf:v h264_mp4toannexb -f h264 '" + file + "'";
    return std::system(cmd.c_str()) == 0 && exists(file) ? file : "";
}

std::string wallConfig(const std::vector<int>& onvifPorts, int rtspPort, int width, int height) {
    // The automatic grid pages 16 cameras at a time: more need a fixed grid
    // wide enough to show them all at once.
    int columns = 0;
    while (onvifPorts.size() > 16 && static_cast<size_t>(columns * columns) < onvifPorts.size()) ++columns;
    // With up to 16 cameras, columns stays 0; above that, it is the smallest square side that fits
    // them: 64 gives 8, and 128 gives 12, since 11 x 11 = 121 falls short.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HalvorineVivuvoz version=\"1.0\">\n"
                      "  <Settings window_x=\"0\" window_y=\"0\" window_w=\"" + std::to_string(width) +
                      "\" window_h=\"" + std::to_string(height) + "\" layout_columns=\"" + std::to_string(columns) +
                      "\" show_captions=\"1\" open_tabs=\"all\" />\n";
    for (size_t i = 0; i < onvifPorts.size(); ++i) xml += cameraElement(static_cast<int>(i), onvifPorts[i], rtspPort);
    return xml + "</HalvorineVivuvoz>\n";
}
