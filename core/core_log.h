#pragma once
// The core's one log facility. A line is formatted into a 1024-byte stack buffer
// (a line that does not fit is dropped whole), control bytes are replaced by '?'
// so outside text cannot forge lines, and it is handed under one lock to
// gui_log, which queues it for the log file and for standard error (neither
// waits for its reader). No allocation on this path.

#include <cstddef>

#include "foundation/printf_format.h"

constexpr std::size_t CORE_LOG_LINE_BYTES = 1024;

// Formats and writes one line; the line feed is added here.
void coreLog(const char* fmt, ...) HV_PRINTF(1, 2);

// Writes "PANIC: " + message and ends the process abnormally.
[[noreturn]] void corePanic(const char* fmt, ...) HV_PRINTF(1, 2);
