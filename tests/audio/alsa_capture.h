#pragma once
// An ALSA configuration whose "default" PCM is a file plugin over the null
// device: every byte played lands unchanged in a capture file (unpaced).

#include <string>

// The configuration text for ALSA_CONFIG_PATH.
std::string alsaFileCaptureConfig(const std::string& capturePath);
// The same behind ALSA's integer-format converter writing 32-bit samples: a
// device that takes integer formats only (the capture holds S32_LE).
std::string alsaInt32CaptureConfig(const std::string& capturePath);
