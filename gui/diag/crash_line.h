#pragma once
// Builds the "[crash] " line in a caller's buffer with no allocation, no locks
// and no library formatting, so it can run inside a signal handler.
#include <cstddef>
#include <cstdint>

constexpr std::size_t CRASH_LINE_BYTES = 1400;
// Return addresses are appended until the text reaches this length.
constexpr std::size_t CRASH_LINE_FRAMES_LIMIT = 1376;

struct ImageRange {
    uintptr_t base = 0;  // load address of the executable
    uintptr_t end = 0;   // first address after it; 0 when unknown
    bool contains(uintptr_t a) const { return base <= a && a < end; }
};

// "[crash] signal 11 (SIGSEGV) at 0x10, thread 1234, frames: +1a2b 0x7f..\n"
// Addresses inside the image are written as offsets from its base ("exe+0x.."
// for the fault address, "+.." for frames). Returns the length (buf holds
// CRASH_LINE_BYTES).
std::size_t formatCrashLine(char* buf, int signal, uintptr_t address, long thread, const ImageRange& image,
                            void* const* frames, int frame_count);
