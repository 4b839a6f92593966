/*
 * guiLog and guiLogSinkOnly both format through emit, which shapes the text and sends it to the
 * log sink, and for guiLog also to standard error.
 */
#include "gui/diag/gui_log.h"

#include <cstdarg>
#include <cstdio>

#include "gui/diag/log_file.h"
#include "gui/diag/log_text.h"
#include "gui/diag/standard_error_log.h"

namespace {
void emit(bool toStderr, const char* fmt, va_list ap) {
    // A few bytes of slack show whether the cut at 1023 falls inside a character.
    char buf[GUI_LOG_LINE_BYTES + 4];
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    if (n < 0) return;
    // vsnprintf returns the untruncated length, so a longer message is capped at the buffer size
    // minus one, the bytes actually written.
    size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
    len = shapeGuiLogText(buf, len, GUI_LOG_LINE_MAX_TEXT);
    if (toStderr) copyToStandardError(buf, len);
    writeLogLine(buf);
}
}  // namespace

void guiLog(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    emit(true, fmt, ap);
    va_end(ap);
}

void guiLogSinkOnly(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    emit(false, fmt, ap);
    va_end(ap);
}
