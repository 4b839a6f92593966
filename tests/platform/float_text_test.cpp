#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/float_text.h"

TEST(FloatText, EachFormOfOneValue) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        const char* shortest;
        const char* plain;
        const char* twoDecimals;
    };
    const Case cases[] = {
        {32.0f, "32", "32", "32.00"},
        {0.0001f, "1e-04", "0.0001", "0.00"},
        {1e-10f, "1e-10", "0.0000000001", "0.00"},
        {-3.25f, "-3.25", "-3.25", "-3.25"},
        {0.125f, "0.125", "0.125", "0.12"},  // ties go to even
        {-0.0f, "-0", "-0", "-0.00"},
        {std::nanf(""), "nan", "nan", "nan"},
        {inf, "inf", "inf", "inf"},
        {-inf, "-inf", "-inf", "-inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatFloatShortest(c.value), c.shortest);
        EXPECT_EQ(formatFloatPlain(c.value), c.plain);
        EXPECT_EQ(formatFloatDecimals(c.value, 2), c.twoDecimals);
    }
    // The largest float in plain form: all 39 digits, and it reads back.
    const float big = std::numeric_limits<float>::max();
    EXPECT_EQ(formatFloatPlain(big).size(), 39u);
    EXPECT_EQ(parseFloatText(formatFloatPlain(big)), big);
    EXPECT_EQ(formatFloatDecimals(std::numeric_limits<double>::max(), 2).size(), 312u);
}
