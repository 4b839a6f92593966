/*
 * Formats the crash line byte by byte through LineBuffer, whose put drops anything past
 * CRASH_LINE_BYTES - 1 so the final line feed always fits. Addresses inside the image range are
 * written as offsets from its base, others in full.
 */
#include "gui/diag/crash_line.h"

#include <csignal>

namespace {
// Appends into a fixed buffer, silently stopping at its end (one byte is kept
// for the line feed).
struct LineBuffer {
    char* buf;
    std::size_t len = 0;
    void put(char c) {
        // At most 1399 text bytes are kept, leaving the last byte for the line feed written at the
        // end.
        if (len + 1 < CRASH_LINE_BYTES) buf[len++] = c;
    }
    void text(const char* s) {
        while (*s) put(*s++);
    }
    void hex(uintptr_t v) {
        // 2 * sizeof v digits hold any uintptr_t, 16 on a 64-bit build.
        char digits[2 * sizeof v];
        int n = 0;
        // The do-while writes "0" for zero; digits are collected lowest first and put out
        // reversed, so 0x1a2b gives "1a2b".
        do {
            digits[n++] = "0123456789abcdef"[v & 0xF];
            v >>= 4;
        } while (v != 0);
        while (n > 0) put(digits[--n]);
    }
    void dec(long v) {
        if (v < 0) {
            put('-');
            v = -v;
        }
        // 24 places hold the 19 digits of a 64-bit long.
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0) put(digits[--n]);
    }
};

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGTRAP: return "SIGTRAP";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}
}  // namespace

std::size_t formatCrashLine(char* buf, int signal, uintptr_t address, long thread, const ImageRange& image,
                            void* const* frames, int frame_count) {
    LineBuffer out{buf};
    out.text("[crash] signal ");
    out.dec(signal);
    out.text(" (");
    out.text(signalName(signal));
    out.text(") at ");
    if (image.contains(address)) {
        out.text("exe+0x");
        out.hex(address - image.base);
    } else {
        out.text("0x");
        out.hex(address);
    }
    out.text(", thread ");
    out.dec(thread);
    out.text(", frames:");
    // The length check comes before each frame; one started at 1375 adds at most 19 bytes (" 0x"
    // and 16 digits), ending by 1394, below put's limit.
    for (int i = 0; i < frame_count && out.len < CRASH_LINE_FRAMES_LIMIT; ++i) {
        uintptr_t a = reinterpret_cast<uintptr_t>(frames[i]);
        if (image.contains(a)) {
            out.text(" +");
            out.hex(a - image.base);
        } else {
            out.text(" 0x");
            out.hex(a);
        }
    }
    // put stops at length 1399, so this index always lies inside the buffer.
    buf[out.len++] = '\n';
    return out.len;
}
