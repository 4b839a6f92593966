#pragma once
// GUI log lines: formatted into 1024 bytes, cut to 1023 at a UTF-8 character
// boundary, control bytes replaced, queued for standard error
// (standard_error_log.h) and for the log sink. A line feed is added when the
// text has none. Neither waits for its reader or disk.

#include "foundation/printf_format.h"

void guiLog(const char* fmt, ...) HV_PRINTF(1, 2);
// The same, to the log sink only (no standard error).
void guiLogSinkOnly(const char* fmt, ...) HV_PRINTF(1, 2);
