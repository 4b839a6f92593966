// The camera clock offset: whole camera seconds against the middle of the
// request, rounded.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/connection/soap_client.h"

TEST(ClockOffset, MeasuredAgainstTheMiddleOfTheRequest) {
    struct Case {
        const char* name;
        int64_t camera_s, sent_ms, received_ms, offset;
    } cases[] = {
        // No skew: the camera reads 10 anywhere in [10.000, 11.000).
        {"no skew, mid second", 10, 10'400, 10'600, 0},
        {"no skew, answer crosses a second", 10, 10'990, 11'010, 0},
        {"no skew, camera read just after", 11, 10'990, 11'010, 0},
        {"no skew, slow answer", 10, 10'100, 10'900, 0},
        {"five ahead", 15, 10'400, 10'600, 5},
        {"three behind", 7, 10'400, 10'600, -3},
        {"an hour behind", 10 - 3600, 10'200, 10'300, -3600},
    };
    for (const Case& c : cases) EXPECT_EQ(cameraClockOffset(c.camera_s, c.sent_ms, c.received_ms), c.offset) << c.name;
    EXPECT_EQ(cameraClockOffset(INT64_MAX, 0, 0), 0);  // unusable: treated as no offset
}
