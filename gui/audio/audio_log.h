#pragma once
// Audio log lines: formatted into 512 bytes (cut on a character boundary),
// then written like every GUI line: standard error and the log file.

#include "foundation/printf_format.h"

constexpr unsigned AUDIO_LOG_LINE_BYTES = 512;

void audioLog(const char* fmt, ...) HV_PRINTF(1, 2);
