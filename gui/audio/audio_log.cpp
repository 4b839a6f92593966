#include "gui/audio/audio_log.h"

#include <cstdarg>
#include <cstdio>

#include "gui/diag/gui_log.h"
#include "gui/diag/log_text.h"

void audioLog(const char* fmt, ...) {
    // A few bytes of slack show whether the cut falls inside a character.
    char buf[AUDIO_LOG_LINE_BYTES + 4];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    const size_t len = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
    shapeGuiLogText(buf, len, AUDIO_LOG_LINE_BYTES - 1);
    guiLog("%s", buf);
}
