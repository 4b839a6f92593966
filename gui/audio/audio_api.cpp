#include "gui/audio/audio_api.h"

#include "gui/audio/audio_output.h"

namespace {
AudioOutput& output() {
    // Never destroyed: stream threads may still push while the process ends.
    static AudioOutput* out = new AudioOutput(makeDefaultAudioDevice);
    return *out;
}
}  // namespace

void startAudio() { output().start(); }
void stopAudio() { output().stop(); }
void pushAudio(uint32_t camera, const float* frames, int count) { output().push(camera, frames, count); }
void setAudibleCamera(uint32_t camera) { output().setAudible(camera); }
