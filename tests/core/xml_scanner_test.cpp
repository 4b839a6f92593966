/*
 * Tests the XML scanner. xmlFindStartTag finds a start tag by its local name, skipping namespace
 * prefixes and tags inside comments, and returns its raw attribute text, end offset and
 * self-closing flag. xmlAttr reads one attribute from that text, and xmlElementText takes the
 * trimmed content up to the matching end tag. xmlUnescape decodes references. The tests chain them
 * the way callers do: find the tag, then pass its end and self_closing to xmlElementText.
 */
#include <gtest/gtest.h>

#include "core/xml/xml_scanner.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

TEST(XmlScanner, FindsTagsByLocalName) {
    // Profiles2 comes first, so a scanner that matched any name starting with Profiles would
    // return token x; expecting main shows the local name must match whole.
    std::string_view doc = "<tt:Profiles2 token=\"x\"/><tt:Profiles token=\"main\" fixed=\"true\"><tt:Name>A</tt:Name>";
    StartTag t = xmlFindStartTag(doc, 0, "Profiles");
    ASSERT_TRUE(t.found);
    EXPECT_EQ(xmlAttr(t.attributes, "token").value_or(""), "main");
    EXPECT_FALSE(t.self_closing);
}

TEST(XmlScanner, QuotedGreaterThanAndSelfClosing) {
    // The quoted '>' in name must not end the tag, and the attribute text stops at the closing
    // quote of host, before the space and '/>', as the back() check shows.
    std::string_view doc = "<Camera name=\"a>b\" host='10.0.0.1' />";
    StartTag t = xmlFindStartTag(doc, 0, "Camera");
    ASSERT_TRUE(t.found);
    EXPECT_TRUE(t.self_closing);
    EXPECT_EQ(t.attributes.back(), '\'');
    EXPECT_EQ(xmlAttr(t.attributes, "host").value_or(""), "10.0.0.1");
    EXPECT_EQ(xmlAttr(t.attributes, "name").value_or(""), "a>b");
}

TEST(XmlScanner, AttributeSpacingRules) {
    // A space on either side of '=' is accepted but a tab before it is not, so the second lookup
    // finds no value.
    EXPECT_EQ(xmlAttr("a = \"1\"", "a").value_or("none"), "1");
    EXPECT_FALSE(xmlAttr("a\t= \"1\"", "a").has_value());
}

TEST(XmlScanner, PrefixedAttributesAreSkippedNotTheEnd) {
    // The prefixed tt:token comes before the plain token; the lookup must step over it rather than
    // match it or stop there, and a lone prefixed attribute gives nothing.
    std::string_view attrs = "xmlns:tt=\"http://www.onvif.org/ver10/schema\" tt:token=\"p\" token=\"Profile_1\"";
    EXPECT_EQ(xmlAttr(attrs, "token").value_or(""), "Profile_1");
    EXPECT_FALSE(xmlAttr("tt:token=\"p\"", "token").has_value());
}

TEST(XmlScanner, CommentsHideTags) {
    // A tag inside a comment is not found, and an end tag inside a comment does not close the
    // element, so the text keeps the comment as written.
    std::string_view doc = "<!-- <Folder id=\"1\"/> --><Layout></Layout>";
    EXPECT_FALSE(xmlFindStartTag(doc, 0, "Folder").found);
    std::string_view doc2 = "<Layout>x<!-- </Layout> -->y</Layout>";
    StartTag t = xmlFindStartTag(doc2, 0, "Layout");
    ASSERT_TRUE(t.found);
    EXPECT_EQ(xmlElementText(doc2, t.end, false, "Layout").value_or(""), "x<!-- </Layout> -->y");
}

TEST(XmlScanner, ElementTextTrimmed) {
    std::string_view doc = "<a:Name>  hello  </a:Name>";
    StartTag t = xmlFindStartTag(doc, 0, "Name");
    EXPECT_EQ(xmlElementText(doc, t.end, t.self_closing, "Name").value_or("?"), "hello");
    // Without an end tag there is no text; 6 is the offset just past "<Name>".
    EXPECT_FALSE(xmlElementText("<Name>x", 6, false, "Name").has_value());
}

// Each row gives an input and its exact decoded output: references decode, unknown names and bare
// ampersands stay, and rejected code points all give the same bytes. The rows with several
// ampersands in a row fix how the decoder resumes after a reference it cannot read, so keep them
// byte for byte.
TEST(XmlScanner, UnescapeTable) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&#65;&#x42;&amp;&bogus;", "AB&&bogus;"},
        {"&#xD800;", "\xEF\xBF\xBD"},
        {"&#0;", "\xEF\xBF\xBD"},
        {"a & b", "a & b"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&#1_0;", "\n"},
        {"&#;", "&#;"},
        {"&#x110000;", "\xEF\xBF\xBD"},
        {"&#xE9;", "\xC3\xA9"},
        {"&&amp;", "&&amp;"},
        {"&x;&y&amp;&lt;", "&x;&y&amp;<"},
        {"a&b&c", "a&b&c"},
        {"&&&;&amp;", "&&&;&"},
    };
    // Streaming the input labels a failing row.
    for (auto& c : cases) EXPECT_EQ(xmlUnescape(c.in), c.out) << c.in;
}

// A few MiB of "&" (with and without a ';' far behind) decode in one pass: the
// child would still be busy when the alarm ends it if each '&' looked ahead to the end.
TEST(XmlScanner, UnescapeOfMegabytesOfAmpersandsEnds) {
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // SIGALRM's default action ends the child, so a decoder that runs too long shows up in the
        // parent as a signal death rather than an exit.
        alarm(60);
        const std::string amps(6u * 1024u * 1024u, '&');
        bool ok = xmlUnescape(amps) == amps;
        // The ';' after all the ampersands gives every '&' a possible end far away, and decoding
        // must still leave the whole text unchanged.
        const std::string answer = "<Name>" + amps + ";</Name>";
        StartTag t = xmlFindStartTag(answer, 0, "Name");
        auto text = xmlElementText(answer, t.end, t.self_closing, "Name");
        ok = ok && text && xmlUnescape(*text) == amps + ";";
        // _exit skips the exit handlers and test teardown inherited from the parent; the exit code
        // is the only result sent back.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
