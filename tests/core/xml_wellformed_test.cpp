/*
 * Tests xmlCheckWellFormed, which returns nothing for a well-formed document and otherwise a fault
 * holding a byte offset and a message. It also tests textPositionOf, which turns an offset into a
 * line and column that both count from 1.
 */
#include "core/xml/xml_wellformed.h"

#include <gtest/gtest.h>

#include <string>

TEST(XmlWellFormed, DocumentsThatAreWhole) {
    const char* whole[] = {
        "<a/>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v='1'>\n  <c x=\"&lt;&#65;&#x42;\"/>\n</r>\n",
        "<!-- c --><?pi x?><!DOCTYPE r [ <!ELEMENT r ANY> ]><r><![CDATA[<&>]]>t&amp;</r><!-- after -->\n",
        "<p:r xmlns:p=\"u\"><p:c/></p:r>",
        "<r n=\"caf\xC3\xA9\" m=\"a>b\"></r >",
    };
    // A byte order mark, the declaration, comments, processing instructions, an internal DOCTYPE
    // subset, CDATA, prefixes and a space before '>' in an end tag must all pass.
    for (const char* text : whole) EXPECT_FALSE(xmlCheckWellFormed(text).has_value()) << text;
}

// Offsets name the first byte that breaks the rule. In the first case, 14 is the '2' that directly
// follows the quote closing a's value "1 b=". A cut-off document reports its own length, 11 or 7.
// The UTF-16 text is caught at its byte order mark (0), and without one at the first NUL (1).
TEST(XmlWellFormed, DamageIsFoundWhereItIs) {
    const struct {
        std::string text;
        size_t offset;
        const char* what;
    } cases[] = {
        {"<r><c a=\"1 b=\"2\"/></r>", 14, "attributes not separated"},
        {"<r><c a=\"1\"", 11, "ends inside a tag (truncated)"},
        {"<r><c/>", 7, "truncated"},
        {"<r>&</r>", 3, "no known entity"},
        {"<r a=\"&bogus;\"/>", 6, "no known entity"},
        {"<r>&#0;</r>", 3, "character reference"},
        {"<r></s>", 3, "does not match"},
        {"<r/><s/>", 4, "second root"},
        {"<r/>x", 4, "outside the root"},
        {"", 0, "no root"},
        {std::string("\xFF\xFE<\0r\0/\0>\0", 10), 0, "UTF-16"},
        {std::string("<\0r\0/\0>\0", 8), 1, "not UTF-8"},
        {"<r a=\"\xC3\"/>", 6, "not UTF-8"},
        {"<r a=\"1\" a=\"2\"/>", 9, "twice"},
        {"<r a=\"<\"/>", 6, "'<' inside an attribute"},
        {"<r><!-- open</r>", 3, "unclosed comment"},
        {"<r>]]></r>", 3, "']]>'"},
        {"<r a=1/>", 5, "without quotes"},
        {"<r>< c/></r>", 3, "starts no tag"},
    };
    for (const auto& c : cases) {
        auto fault = xmlCheckWellFormed(c.text);
        ASSERT_TRUE(fault.has_value()) << c.text;
        EXPECT_EQ(fault->offset, c.offset) << c.text;
        // Only a fragment of the message is checked, so the wording around it may change.
        EXPECT_NE(std::string(fault->what).find(c.what), std::string::npos) << c.text << ": " << fault->what;
    }
}

TEST(XmlWellFormed, PositionsCountLinesAndBytes) {
    const std::string text = "ab\ncd\n\nxyz";
    EXPECT_EQ(textPositionOf(text, 0).line, 1u);
    EXPECT_EQ(textPositionOf(text, 4).line, 2u);
    EXPECT_EQ(textPositionOf(text, 4).column, 2u);
    EXPECT_EQ(textPositionOf(text, 9).line, 4u);
    EXPECT_EQ(textPositionOf(text, 9).column, 3u);
    EXPECT_EQ(textPositionOf(text, 100).line, 4u);
}
