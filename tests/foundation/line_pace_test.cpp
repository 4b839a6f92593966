// Paced log lines: one line an interval, every event told in a line or a count.
#include <gtest/gtest.h>

#include "foundation/line_pace.h"

TEST(LinePace, OneLineAnIntervalAndEveryEventTold) {
    struct Step {
        int64_t at;
        int events;  // 0: a flush
        bool line;   // a line is written
        int untold;  // the count it carries (allow) or the flushed count
    };
    const Step steps[] = {
        {0, 1, true, 0},        // the first event is told at once
        {10, 3, false, 0},      // within the interval: counted
        {500, 1, false, 0},
        {900, 0, false, 0},     // too soon to flush
        {1000, 2, true, 5},     // one of these, the other, and the four before
        {1500, 0, false, 0},    // nothing untold
        {1700, 7, false, 0},
        {2100, 0, true, 7},     // flushed once the interval has passed
        {2500, 1, false, 0},    // the flush counts as a line
        {3200, 1, true, 1},
    };
    LinePace pace(1000);
    long events = 0, told = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        int untold = -1;
        if (s.events > 0) {
            events += s.events;
            const bool line = pace.allow(s.at, s.events, &untold);
            EXPECT_EQ(line, s.line);
            if (line) {
                EXPECT_EQ(untold, s.untold);
                told += 1 + untold;
            }
        } else {
            const int flushed = pace.flush(s.at);
            EXPECT_EQ(flushed, s.untold);
            told += flushed;
        }
    }
    EXPECT_EQ(told, events);
}
