/*
 * Builds ALSA configuration text in which a file plugin writes every frame to capturePath and then
 * passes it to a null PCM, which discards it. alsaFileCaptureConfig makes that pair the default
 * device; alsaInt32CaptureConfig puts a linear converter to S32_LE in front as the default,
 * feeding it.
 */
#include "tests/audio/alsa_capture.h"

namespace {
// A PCM called name that writes raw samples to capturePath and plays nothing.
std::string fileToNullPcm(const std::string& name, const std::string& capturePath) {
    // format raw writes the samples with no header, so the capture holds only frame bytes.
    return "pcm." + name + " {\n"
           "  type file\n"
           "  slave.pcm \"capture_null\"\n"
           "  file \"" + capturePath + "\"\n"
           "  format \"raw\"\n"
           "}\n"
           "pcm.capture_null {\n"
           "  type null\n"
           "}\n";
}
}  // namespace

// The "!" prefix replaces any existing default PCM instead of merging with it.
std::string alsaFileCaptureConfig(const std::string& capturePath) { return fileToNullPcm("!default", capturePath); }

std::string alsaInt32CaptureConfig(const std::string& capturePath) {
    return "pcm.!default {\n"
           "  type linear\n"
           "  slave { pcm \"capture_file\" format S32_LE }\n"
           "}\n" +
           fileToNullPcm("capture_file", capturePath);
}
