#pragma once
// The program's one audio output (process-wide), played on the default device.

#include <cstdint>

// Application start: starts the render thread (only the first call acts).
void startAudio();
// Application exit: ends the render thread, waiting up to 10 s for it.
void stopAudio();
// Stream threads: a block of 48 kHz stereo float for a camera.
void pushAudio(uint32_t camera, const float* frames, int count);
// GUI thread: the camera whose audio plays; 0xFFFFFFFF (or any value above 127) silences.
void setAudibleCamera(uint32_t camera);
