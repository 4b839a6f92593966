#include "tests/audio/alsa_capture.h"

std::string alsaFileCaptureConfig(const std::string& capturePath) {
    return "pcm.!default {\n"
           "  type file\n"
           "  slave.pcm \"capture_null\"\n"
           "  file \"" + capturePath + "\"\n"
           "  format \"raw\"\n"
           "}\n"
           "pcm.capture_null {\n"
           "  type null\n"
           "}\n";
}

std::string alsaInt32CaptureConfig(const std::string& capturePath) {
    return "pcm.!default {\n"
           "  type linear\n"
           "  slave { pcm \"capture_file\" format S32_LE }\n"
           "}\n"
           "pcm.capture_file {\n"
           "  type file\n"
           "  slave.pcm \"capture_null\"\n"
           "  file \"" + capturePath + "\"\n"
           "  format \"raw\"\n"
           "}\n"
           "pcm.capture_null {\n"
           "  type null\n"
           "}\n";
}
