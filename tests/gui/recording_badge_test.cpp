#include "gui/recording_badge.h"

#include <gtest/gtest.h>

// The badge reads the state the core reports: a failed recording and one that
// recorded nothing must not show REC.
TEST(RecordingBadge, OnlyARunningRecordingLightsTheBadge) {
    struct Case {
        int state;
        bool shown;
    };
    const Case cases[] = {
        {RECORDING_STARTED, true}, {RECORDING_SAVED, false}, {RECORDING_FAILED, false},
        {RECORDING_EMPTY, false},  {-7, false},              {2, false},
    };
    for (const Case& c : cases) EXPECT_EQ(recordingBadgeShown(c.state), c.shown) << "state " << c.state;
}
