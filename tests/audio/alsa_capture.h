#pragma once
// An ALSA configuration whose "default" PCM is a file plugin over the null
// device: every byte played lands unchanged in a capture file (unpaced).

#include <string>

// The configuration text for ALSA_CONFIG_PATH.
std::string alsaFileCaptureConfig(const std::string& capturePath);
