#include "gui/connect_retry.h"

#include <vector>

#include <gtest/gtest.h>

TEST(ConnectRetry, BackoffDoublesToTheCeiling) {
    std::vector<int> seen;
    int delay = 0;
    for (int i = 0; i < 7; ++i) seen.push_back(delay = ConnectRetry::nextDelay(delay));
    EXPECT_EQ(seen, (std::vector<int>{30, 60, 120, 240, 300, 300, 300}));
    // A delay not on the ladder (a changed ceiling, a hand-edited value) still lands on it.
    EXPECT_EQ(ConnectRetry::nextDelay(-5), 30);
    EXPECT_EQ(ConnectRetry::nextDelay(200), 300);
}
