/*
 * Checks formatCrashLine, which writes one crash line into a buffer of CRASH_LINE_BYTES and
 * returns its length.
 */
#include "gui/diag/crash_line.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>

TEST(CrashLine, AddressesInsideTheImageAreOffsets) {
    ImageRange image{0x400000, 0x500000};
    void* frames[] = {reinterpret_cast<void*>(0x401234), reinterpret_cast<void*>(0x7f0000001000)};
    char buf[CRASH_LINE_BYTES];
    // Addresses inside the image print as offsets from its start: the fault 0x400010 gives
    // exe+0x10 and the frame 0x401234 gives +1234, while the frame outside the image keeps its
    // absolute hex form.
    size_t n = formatCrashLine(buf, SIGSEGV, 0x400010, 42, image, frames, 2);
    EXPECT_EQ(std::string(buf, n),
              "[crash] signal 11 (SIGSEGV) at exe+0x10, thread 42, frames: +1234 0x7f0000001000\n");
    n = formatCrashLine(buf, SIGABRT, 0, 7, image, frames, 0);
    EXPECT_EQ(std::string(buf, n), "[crash] signal 6 (SIGABRT) at 0x0, thread 7, frames:\n");
}

TEST(CrashLine, ManyFramesStopNearTheLimit) {
    void* frames[200];
    for (void*& f : frames) f = reinterpret_cast<void*>(~uintptr_t{0});
    char buf[CRASH_LINE_BYTES];
    // 200 frames at the largest address cannot all fit. The line must still stay within the
    // buffer, reach at least CRASH_LINE_FRAMES_LIMIT bytes and end in its only line feed.
    size_t n = formatCrashLine(buf, SIGBUS, 1, 1, ImageRange{}, frames, 200);
    EXPECT_LE(n, CRASH_LINE_BYTES);
    EXPECT_GE(n, CRASH_LINE_FRAMES_LIMIT);
    EXPECT_EQ(buf[n - 1], '\n');
    EXPECT_EQ(std::string(buf, n).find('\n'), n - 1);
}
