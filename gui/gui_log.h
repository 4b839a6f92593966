#pragma once
// The GUI's log lines: formatted into a 1024-byte buffer (cut to 1023 bytes),
// written to standard error and flushed, then passed to the log sink.

#if defined(__GNUC__)
#define HV_GUI_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define HV_GUI_PRINTF(a, b)
#endif

void guiLog(const char* fmt, ...) HV_GUI_PRINTF(1, 2);
// Lines that go to the log sink only (not to standard error).
void guiLogSinkOnly(const char* fmt, ...) HV_GUI_PRINTF(1, 2);
