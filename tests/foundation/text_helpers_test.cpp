/*
 * Tests three small text helpers: integer parsing under IntegerRules, blank trimming with a blank
 * set per protocol, and control-byte replacement. The unsigned integer cases run through one
 * table, each row paired with its rule set. A separate test checks that parseInteger reports the
 * sign and the magnitude apart.
 */
#include <gtest/gtest.h>

#include "foundation/blank_trim.h"
#include "foundation/control_bytes.h"
#include "foundation/integer_text.h"

namespace {
// The fields are, in order: base, whether a sign is accepted, separator mode and highest value.
// DECIMAL therefore rejects "+1", "1_0" and 65536 but accepts the leading zeros of "0012".
constexpr IntegerRules DECIMAL{10, false, DigitSeparators::None, 65535};
constexpr IntegerRules SIGNED_SINGLE{10, true, DigitSeparators::Single, UINT32_MAX};
// Runs differs from Single only in accepting consecutive separators: "1__0" gives 10 here but
// fails under SIGNED_SINGLE. A separator right after the sign still fails.
constexpr IntegerRules SIGNED_RUNS{10, true, DigitSeparators::Runs, UINT32_MAX};
constexpr IntegerRules HEX{16, false, DigitSeparators::None, UINT32_MAX};
}  // namespace

TEST(IntegerText, EachRuleSetAcceptsItsOwnInputs) {
    struct Case {
        const char* text;
        const IntegerRules* rules;
        // "-0" yields 0, while "-5" yields nullopt from the unsigned parse.
        std::optional<uint64_t> want;  // as an unsigned value
    };
    const Case cases[] = {
        {"65535", &DECIMAL, 65535},       {"65536", &DECIMAL, std::nullopt}, {"", &DECIMAL, std::nullopt},
        {"+1", &DECIMAL, std::nullopt},   {"1_0", &DECIMAL, std::nullopt},   {"0012", &DECIMAL, 12},
        {"1_000", &SIGNED_SINGLE, 1000},  {"1__0", &SIGNED_SINGLE, std::nullopt},
        {"_1", &SIGNED_SINGLE, std::nullopt}, {"1_", &SIGNED_SINGLE, std::nullopt},
        {"+7", &SIGNED_SINGLE, 7},        {"-0", &SIGNED_SINGLE, 0},         {"-5", &SIGNED_SINGLE, std::nullopt},
        {"-", &SIGNED_SINGLE, std::nullopt}, {"4294967296", &SIGNED_SINGLE, std::nullopt},
        {"1__0", &SIGNED_RUNS, 10},       {"+_1", &SIGNED_RUNS, std::nullopt},
        {"fF", &HEX, 255},                {"1g", &HEX, std::nullopt},        {"100000000", &HEX, std::nullopt},
        {"18446744073709551616", &HEX, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseUnsignedInteger(c.text, *c.rules), c.want) << c.text;
}

TEST(IntegerText, SignAndMagnitudeForSignedCallers) {
    std::optional<ParsedInteger> v = parseInteger("-2_147_483_648", SIGNED_SINGLE);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->negative);
    // 2147483648 is one past INT32_MAX, yet it is returned as a magnitude with the sign kept
    // apart, within the UINT32_MAX bound.
    EXPECT_EQ(v->magnitude, 2147483648u);
    // Twenty-three digits exceed uint64_t, so the parse must fail rather than wrap.
    EXPECT_FALSE(parseInteger("99999999999999999999999", IntegerRules{}));  // no wrap-around
}

TEST(BlankTrim, EachProtocolKeepsItsBlanks) {
    EXPECT_EQ(trimBlanks(" \t\r\nx y\n", XML_BLANKS), "x y");
    EXPECT_EQ(trimBlanks(" \tx\r", HTTP_BLANKS), "x\r");
    EXPECT_EQ(trimBlanks(" \t ", HTTP_BLANKS), "");
    EXPECT_FALSE(isXmlBlank('\0'));
}

TEST(ControlBytes, EveryControlByteIsReplaced) {
    // The explicit length 9 keeps the embedded NUL. The literal is split after \x7f so that the
    // following c is not read as another hex digit.
    const std::string text("a\nb\x7f" "c\0d\x1f\x80", 9);
    // \n, DEL, NUL and \x1f become '?', while \x80 is left as it is.
    EXPECT_EQ(withoutControlBytes(text, '?'), "a?b?c?d?\x80");
    std::string inPlace = text;
    // Only the first 3 bytes are rewritten, so the DEL at index 3 survives.
    replaceControlBytes(inPlace.data(), 3, ' ');
    EXPECT_EQ(inPlace.substr(0, 4), "a b\x7f");
}
