/*
 * Tests the text shaping behind log lines. logFileLine ends a line with exactly one line feed and
 * turns control bytes into '?' while UTF-8 passes through. shapeGuiLogText scrubs a buffer in
 * place, cuts it to a byte limit without splitting a UTF-8 character, and writes a NUL after the
 * kept text.
 */
#include "gui/diag/log_text.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(LogFileLine, EndsWithExactlyOneLineFeed) {
    EXPECT_EQ(logFileLine("abc"), "abc\n");
    // A trailing line feed serves as the ending and is not turned into '?'.
    EXPECT_EQ(logFileLine("abc\n"), "abc\n");
    EXPECT_EQ(logFileLine(""), "\n");
    EXPECT_EQ(logFileLine("\n"), "\n");
}

TEST(LogFileLine, ControlBytesCannotForgeLines) {
    EXPECT_EQ(logFileLine("[core] name\n[crash] fake\n"), "[core] name?[crash] fake\n");
    // Carriage return, tab, escape and DEL each become '?', while the printable rest of the escape
    // sequence stays.
    EXPECT_EQ(logFileLine("a\rb\tc\x1b[31m\x7f"), "a?b?c?[31m?\n");
    // UTF-8 passes unchanged.
    EXPECT_EQ(logFileLine("Kamera \xc3\xa4\xe2\x82\xac"), "Kamera \xc3\xa4\xe2\x82\xac\n");
}

struct CutCase {
    std::string text;
    size_t limit;
    std::string expected;
};

TEST(ShapeGuiLogText, CutsOnCharacterBoundaryAndScrubs) {
    // An inner line feed becomes '?' while a trailing one stays. A cut that falls anywhere inside
    // a multi-byte character drops the whole character: the 4-byte one at limit 3 leaves nothing.
    const CutCase cases[] = {
        {"hello\n", 1023, "hello\n"},
        {"a\nb\n", 1023, "a?b\n"},
        {"abcdef", 4, "abcd"},
        {"ab\xc3\xa4", 3, "ab"},               // 2-byte character split
        {"ab\xc3\xa4", 4, "ab\xc3\xa4"},       // fits exactly
        {"a\xe2\x82\xac", 3, "a"},             // 3-byte character split after 2
        {"a\xe2\x82\xac", 2, "a"},             // split after its lead byte
        {"\xf0\x9f\x8e\xa5x", 3, ""},          // 4-byte character split
        {"\xf0\x9f\x8e\xa5x", 4, "\xf0\x9f\x8e\xa5"},
    };
    for (const CutCase& c : cases) {
        char buf[64];
        std::memcpy(buf, c.text.data(), c.text.size());
        size_t n = shapeGuiLogText(buf, c.text.size(), c.limit);
        EXPECT_EQ(std::string(buf, n), c.expected) << c.text << " limit " << c.limit;
        // The buffer is NUL-terminated right after the kept bytes.
        EXPECT_EQ(buf[n], '\0');
    }
}

TEST(ShapeGuiLogText, LongLineKeeps1023BytesAtMost) {
    std::string text(1021, 'x');
    text += "\xe2\x82\xac\xe2\x82\xac";  // the cut at 1023 falls inside the first euro sign
    char buf[GUI_LOG_LINE_BYTES + 8];
    std::memcpy(buf, text.data(), text.size());
    size_t n = shapeGuiLogText(buf, text.size(), GUI_LOG_LINE_MAX_TEXT);
    // 1021 ASCII bytes plus a three-byte character would be 1024, over the 1023-byte limit, so
    // both euro signs are dropped.
    EXPECT_EQ(n, 1021u);
}
