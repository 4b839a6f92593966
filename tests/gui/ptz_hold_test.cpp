// The timing rules of a held PTZ button.
#include <gtest/gtest.h>

#include "gui/sidebar/ptz_hold.h"

TEST(PtzHold, StopNeverEarlierThan400MsAfterThePress) {
    struct {
        int64_t press, now, delay;
    } cases[] = {
        {1000, 1100, 300}, {1000, 1000, 400}, {1000, 1399, 1}, {1000, 1400, 0},
        {1000, 2000, 0},   {1000, 900, 400},  // the clock went backwards: no time elapsed
    };
    for (const auto& c : cases) EXPECT_EQ(holdStopDelayMs(c.press, c.now), c.delay) << c.now - c.press;
}

TEST(PtzHold, SpeedFactor) {
    EXPECT_FLOAT_EQ(holdSpeedFactor(5), 0.5f);
    EXPECT_FLOAT_EQ(holdSpeedFactor(10), 1.0f);
    EXPECT_FLOAT_EQ(holdSpeedFactor(1), 0.1f);
    EXPECT_FLOAT_EQ(holdSpeedFactor(0), 0.1f);
}
