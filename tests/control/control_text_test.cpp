/*
 * Checks the text helpers that build control requests: number formatting for SOAP and JSON bodies,
 * the ONVIF timeout element, XML and JSON escaping, the numeric preset rule and the stripping of
 * control bytes from SOAP text. Each test is a table or list of inputs with their exact expected
 * strings, so a new case is one more row.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/control/control_text.h"
#include "core/xml/xml_escape.h"

TEST(ControlText, PlainNumbers) {
    // NaN and infinity both print as "0", negative zero keeps its sign, and small values such as
    // 1e-7 come out in plain digits without an exponent.
    struct Case { float v; const char* text; } cases[] = {
        {1.0f, "1"}, {-0.5f, "-0.5"}, {0.0f, "0"}, {-0.0f, "-0"}, {0.0001f, "0.0001"},
        {0.15f, "0.15"}, {1e-7f, "0.0000001"}, {NAN, "0"}, {INFINITY, "0"}, {0.3333333f, "0.3333333"},
    };
    for (auto& c : cases) EXPECT_EQ(plainNumber(c.v), c.text) << c.text;
}

TEST(ControlText, FixedDecimals) {
    EXPECT_EQ(fixedDecimals(0.5, 2), "0.50");
    EXPECT_EQ(fixedDecimals(0.3, 3), "0.300");
    EXPECT_EQ(fixedDecimals(-0.01, 3), "-0.010");
    EXPECT_EQ(fixedDecimals(0.333333, 2), "0.33");
    EXPECT_EQ(fixedDecimals(NAN, 2), "0.00");
}

// Whole seconds drop the fraction (2000 ms gives PT2S); any other value keeps three decimals (300
// gives PT0.300S, 5 gives PT0.005S).
TEST(ControlText, TimeoutElements) {
    EXPECT_EQ(timeoutElement(2000), "<tptz:Timeout>PT2S</tptz:Timeout>");
    EXPECT_EQ(timeoutElement(300), "<tptz:Timeout>PT0.300S</tptz:Timeout>");
    EXPECT_EQ(timeoutElement(1500), "<tptz:Timeout>PT1.500S</tptz:Timeout>");
    EXPECT_EQ(timeoutElement(1000), "<tptz:Timeout>PT1S</tptz:Timeout>");
    EXPECT_EQ(timeoutElement(5), "<tptz:Timeout>PT0.005S</tptz:Timeout>");
}

TEST(ControlText, Escaping) {
    EXPECT_EQ(xmlEscape("a&b<c>\"'"), "a&amp;b&lt;c&gt;&quot;&apos;");
    EXPECT_EQ(jsonEscape("ad\"m\\in\n"), "ad\\\"m\\\\in\\u000a");
}

// Underscores count only between digits, even when doubled; one leading sign is allowed but a
// negative value must be zero; anything above 4294967295 is refused.
TEST(ControlText, NumberRule) {
    struct Case { const char* text; bool ok; uint32_t value; } cases[] = {
        {"3", true, 3}, {"1_0", true, 10}, {"-0", true, 0}, {"+7", true, 7}, {"-000", true, 0},
        {"4294967295", true, 4294967295u}, {"1__2", true, 12},
        {"-1", false, 0}, {"_3", false, 0}, {"3_", false, 0}, {"+_3", false, 0}, {"word", false, 0},
        {"", false, 0}, {"+", false, 0}, {"-", false, 0}, {"4294967296", false, 0}, {"1 2", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (auto& c : cases) {
        auto r = parseNumberRule(c.text);
        EXPECT_EQ(r.has_value(), c.ok) << c.text;
        if (r && c.ok) {
            EXPECT_EQ(*r, c.value) << c.text;
        }
    }
}

// Control bytes are removed, while tab, newline and carriage return become character references
// when escaping; bytes from 0x7f up pass through unchanged.
TEST(ControlText, SoapTextCarriesNoForbiddenControlBytes) {
    struct Case {
        std::string text;
        bool escape;
        const char* out;
    } cases[] = {
        {"Gate", true, "Gate"},
        {std::string("Ga\x01te\x1f", 6), true, "Gate"},
        {std::string("a\0b", 3), true, "ab"},
        {"a\tb\nc\rd", true, "a&#9;b&#10;c&#13;d"},
        {"<&>\"'", true, "&lt;&amp;&gt;&quot;&apos;"},
        {"\x7f\xc3\xa9", true, "\x7f\xc3\xa9"},
        // Text already in XML form keeps its entities and line bytes.
        {"A&amp;B\x02\t", false, "A&amp;B\t"},
    };
    for (const Case& c : cases) EXPECT_EQ(soapText(c.text, c.escape), c.out) << c.text;
}
