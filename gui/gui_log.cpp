/*
 * Two printf-style entry points share one formatter and differ only in whether the line also goes
 * to standard error.
 */
#include "gui/gui_log.h"

#include <cstdarg>
#include <cstdio>

#include "gui/log_link.h"

namespace {
constexpr int GUI_LOG_LINE_BYTES = 1024;

void format(char (&buf)[GUI_LOG_LINE_BYTES], const char* fmt, va_list ap) {
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    // A negative result means formatting failed and the buffer's contents are unspecified, so an
    // empty line is logged instead.
    if (n < 0) buf[0] = '\0';
}
}  // namespace

void guiLog(const char* fmt, ...) {
    char buf[GUI_LOG_LINE_BYTES];
    va_list ap;
    va_start(ap, fmt);
    format(buf, fmt, ap);
    va_end(ap);
    std::fputs(buf, stderr);
    std::fflush(stderr);
    sinkLogLine(buf);
}

void guiLogSinkOnly(const char* fmt, ...) {
    char buf[GUI_LOG_LINE_BYTES];
    va_list ap;
    va_start(ap, fmt);
    format(buf, fmt, ap);
    va_end(ap);
    sinkLogLine(buf);
}
