#pragma once
// The core's one log facility. A line is formatted into a 1024-byte stack buffer
// (a line that does not fit is dropped whole), control bytes are replaced by '?'
// so outside text cannot forge lines, and it is written under one lock to
// standard error and to gui_log. No allocation on this path.

#include <cstddef>

#include "foundation/printf_format.h"

constexpr std::size_t CORE_LOG_LINE_BYTES = 1024;

// Formats and writes one line; the line feed is added here.
void coreLog(const char* fmt, ...) HV_PRINTF(1, 2);

// Writes "PANIC: " + message and ends the process abnormally.
[[noreturn]] void corePanic(const char* fmt, ...) HV_PRINTF(1, 2);
