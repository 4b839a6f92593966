/*
 * Checks coreLog, which formats a line and passes it to the recording bridge. A line too long to
 * fit is dropped rather than cut, control bytes are replaced so that one call makes exactly one
 * line, and lines from several threads never interleave.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/core_log.h"
#include "tests/support/recording_bridge.h"

TEST(CoreLog, LinesThatDoNotFitAreDroppedWhole) {
    auto& bridge = RecordingBridge::instance();
    bridge.reset();
    // 1022 bytes is the longest body that passes; one byte more drops the whole line, so the
    // bridge records nothing for this call.
    coreLog("%s", std::string(1022, 'a').c_str());
    coreLog("%s", std::string(1023, 'b').c_str());
    std::vector<std::string> lines = bridge.logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(1022, 'a'));  // the bridge keeps lines without their line feed
}

TEST(CoreLog, ControlBytesCannotForgeLines) {
    auto& bridge = RecordingBridge::instance();
    bridge.reset();
    coreLog("[core] camera %d: %s", 3, "name\n[core] fake\x1b[0m");
    std::vector<std::string> lines = bridge.logLines();
    ASSERT_EQ(lines.size(), 1u);
    // The line feed and the escape byte each become a question mark, so the injected text stays on
    // the same line.
    EXPECT_EQ(lines[0], "[core] camera 3: name?[core] fake?[0m");
}

TEST(CoreLog, ConcurrentLinesStayWhole) {
    auto& bridge = RecordingBridge::instance();
    bridge.reset();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            std::string body(300, static_cast<char>('a' + t));
            for (int i = 0; i < 50; ++i) coreLog("[core] %d %s", t, body.c_str());
        });
    for (auto& th : threads) th.join();
    std::vector<std::string> lines = bridge.logLines();
    ASSERT_EQ(lines.size(), 200u);
    for (const std::string& line : lines) {
        ASSERT_GE(line.size(), 10u);
        // Byte 7 comes right after "[core] ", so it is the thread digit, which fixes the letter
        // the rest of the line must repeat.
        char t = line[7];
        EXPECT_EQ(line, std::string("[core] ") + t + " " + std::string(300, static_cast<char>('a' + (t - '0'))));
    }
}
