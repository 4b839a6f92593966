/*
 * Checks the float text helpers. Each value is written in three forms: shortest, plain with no
 * exponent, and fixed decimals. parseFloatText is read under three rule sets. The default accepts
 * only whole decimal text, config adds hexadecimal, and import also skips leading space and takes
 * a number that merely starts the text.
 */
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
    // For example, 0.125 at two decimals is exactly halfway, and the tie goes to the even digit,
    // giving 0.12. -0.0 keeps its sign in every form.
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
    // FLT_MAX is about 3.4e38, so its plain form has 39 integer digits and no fraction.
    EXPECT_EQ(formatFloatPlain(big).size(), 39u);
    EXPECT_EQ(parseFloatText(formatFloatPlain(big)), big);
    // DBL_MAX has 309 integer digits, plus the point and two decimals, which makes 312 characters.
    EXPECT_EQ(formatFloatDecimals(std::numeric_limits<double>::max(), 2).size(), 312u);
}

// The one reader under each caller's rules: a camera's number (the whole text,
// decimal), the configuration file's (hexadecimal as well) and an imported
// devices file's, read as C's strtof reads (0 where no number starts).
TEST(FloatText, ReadsUnderEachCallersRules) {
    const float inf = std::numeric_limits<float>::infinity();
    const FloatRules config{.hex = true};
    const FloatRules import{.hex = true, .leadingSpace = true, .prefix = true};
    using Maybe = std::optional<float>;
    struct Case {
        const char* text;
        Maybe camera;
        Maybe configFile;
        float imported;
    };
    const Case cases[] = {
        {"0.17", 0.17f, 0.17f, 0.17f},
        {"-2.5e1", -25.0f, -25.0f, -25.0f},
        {"+3", 3.0f, 3.0f, 3.0f},
        {"+-1", {}, {}, 0.0f},  // one sign, whoever reads
        {"-+1", {}, {}, 0.0f},
        {"--1", {}, {}, 0.0f},
        {"0x1p3", {}, 8.0f, 8.0f},
        {"-0X1P-1", {}, -0.5f, -0.5f},
        {" 1.5", {}, {}, 1.5f},
        {"\t-1.5kg", {}, {}, -1.5f},
        {"1.5x", {}, {}, 1.5f},
        {"", {}, {}, 0.0f},
        {"-", {}, {}, 0.0f},
        {"abc", {}, {}, 0.0f},
        {"inf", inf, inf, inf},
        {"-Infinity", -inf, -inf, -inf},
        {"1e39", {}, {}, inf},
        {"-1e39", {}, {}, -inf},
        {"1e-50", {}, {}, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseFloatText(c.text), c.camera) << c.text;
        EXPECT_EQ(parseFloatText(c.text, config), c.configFile) << c.text;
        // value_or folds an empty result into 0, so out-of-range "1e39" gives inf here but nothing
        // under the stricter rules.
        EXPECT_EQ(parseFloatText(c.text, import).value_or(0.0f), c.imported) << c.text;
    }
    for (const FloatRules& rules : {FloatRules{}, config, import}) {
        EXPECT_TRUE(std::isnan(parseFloatText("nan", rules).value_or(0.0f)));
        // The sign bit of -0 is checked directly, because -0 compares equal to 0.
        EXPECT_TRUE(std::signbit(*parseFloatText("-0", rules)));
    }
}
