#include "core/core_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boundary/bridge.h"
#include "foundation/control_bytes.h"
#include "platform/mutex.h"

namespace {
// Keeps the core's lines in the order they were made; guards no field.
Mutex& coreLogLock() {
    static Mutex lock;
    return lock;
}

// Formats into buf with a trailing line feed; false when it does not fit.
bool formatLine(char* buf, const char* prefix, const char* fmt, va_list ap) {
    size_t used = 0;
    if (prefix) {
        used = std::strlen(prefix);
        std::memcpy(buf, prefix, used);
    }
    int n = std::vsnprintf(buf + used, CORE_LOG_LINE_BYTES - used, fmt, ap);
    if (n < 0) return false;
    size_t total = used + static_cast<size_t>(n);
    if (total + 2 > CORE_LOG_LINE_BYTES) return false;  // room for "\n" and NUL
    // The line is written up to its first NUL; the bytes before it lose their control bytes.
    replaceControlBytes(buf, strnlen(buf, total), '?');
    buf[total] = '\n';
    buf[total + 1] = '\0';
    return true;
}

void emit(const char* line) {
    MutexLock guard(coreLogLock());
    gui_log(line);
}
}  // namespace

void coreLog(const char* fmt, ...) {
    char buf[CORE_LOG_LINE_BYTES];
    va_list ap;
    va_start(ap, fmt);
    bool fits = formatLine(buf, nullptr, fmt, ap);
    va_end(ap);
    if (fits) emit(buf);
}

void corePanic(const char* fmt, ...) {
    char buf[CORE_LOG_LINE_BYTES];
    va_list ap;
    va_start(ap, fmt);
    bool fits = formatLine(buf, "PANIC: ", fmt, ap);
    va_end(ap);
    if (fits) emit(buf);
    std::abort();
}
