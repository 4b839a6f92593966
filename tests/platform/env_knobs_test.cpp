/*
 * Checks how environment knobs are read. envInt takes the value's leading digits, falls back when
 * the variable is unset or empty, and clamps into its range. envFlag falls back on unset or empty,
 * is off for "0" and on for any other text. statsIntervalSeconds gives 0, meaning off, for
 * anything unparsable or outside 0 to 86400, both ends excluded.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/env_knobs.h"

namespace {
constexpr const char* KNOB = "HV_TEST_KNOB";

// Each case sets the knob (null: unset) and reads it back.
void setKnob(const char* name, const char* value) {
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}
}  // namespace

TEST(EnvKnobs, IntegersAndFlags) {
    struct Case {
        const char* value;
        int number;  // envInt(KNOB, 7, 0, 19)
        bool flagOff;  // envFlag(KNOB, false)
        bool flagOn;   // envFlag(KNOB, true)
    };
    const Case cases[] = {
        {nullptr, 7, false, true}, {"", 7, false, true},  // unset and empty: the fallback
        {"0", 0, false, false},    {"1", 1, true, true},    {"12", 12, true, true},
        {"25", 19, true, true},    {"-3", 0, true, true},   // clamped
        {"4ms", 4, true, true},    {"fast", 0, true, true},  // the leading digits, else 0
    };
    for (const Case& c : cases) {
        setKnob(KNOB, c.value);
        // For example, "25" reads as 25, above the maximum of 19, so it becomes 19, while "4ms"
        // stops at its digits and gives 4.
        EXPECT_EQ(envInt(KNOB, 7, 0, 19), c.number) << (c.value ? c.value : "unset");
        EXPECT_EQ(envFlag(KNOB, false), c.flagOff) << (c.value ? c.value : "unset");
        EXPECT_EQ(envFlag(KNOB, true), c.flagOn) << (c.value ? c.value : "unset");
    }
    // Unset afterwards so the knob cannot leak into later tests in the same process.
    unsetenv(KNOB);
}

TEST(EnvKnobs, StatsIntervalIsOffOutsideItsRange) {
    const struct {
        const char* value;
        double seconds;
    } cases[] = {{nullptr, 0}, {"", 0}, {"2.5", 2.5}, {"0", 0}, {"-1", 0}, {"86400", 0}, {"86399", 86399}, {"x", 0}};
    for (const auto& c : cases) {
        setKnob("HV_STATS_INTERVAL_S", c.value);
        EXPECT_DOUBLE_EQ(statsIntervalSeconds(), c.seconds) << (c.value ? c.value : "unset");
    }
    unsetenv("HV_STATS_INTERVAL_S");
}
