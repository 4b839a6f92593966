#pragma once
// GUI log lines: formatted into 1024 bytes, cut to 1023 at a UTF-8 character
// boundary, control bytes replaced, written to standard error (flushed) and then
// to the log sink. A line feed is added when the text has none.

#include "foundation/printf_format.h"

void guiLog(const char* fmt, ...) HV_PRINTF(1, 2);
// The same, to the log sink only (no standard error).
void guiLogSinkOnly(const char* fmt, ...) HV_PRINTF(1, 2);
