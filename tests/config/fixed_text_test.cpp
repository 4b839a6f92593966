#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/fixed_text.h"

TEST(FixedText, CutsAtCharacterBoundaries) {
    struct Case {
        std::string in;
        std::size_t cap;
        std::string out;
    } cases[] = {
        {"abc", 8, "abc"},
        {"abcdef", 4, "abc"},
        {"ab\xC3\xA9", 5, "ab\xC3\xA9"},             // fits exactly
        {"abc\xC3\xA9", 5, "abc"},                  // two-byte letter would be split
        {"a\xE2\x82\xAC", 3, "a"},                  // euro sign, split after its lead byte
        {"a\xE2\x82\xAC", 4, "a"},                  // split after two of three bytes
        {"a\xE2\x82\xAC" "b", 5, "a\xE2\x82\xAC"},  // whole sign kept, b cut
        {"\xF0\x9F\x98\x80x", 4, ""},               // four-byte emoji cut in its middle
        {"ab\x80\x80\x80\x80", 5, "ab\x80\x80"},    // stray continuation bytes are plain bytes
        {"", 1, ""},
        {"xyz", 1, ""},
    };
    for (const auto& c : cases) {
        char buf[16];
        std::memset(buf, 'Z', sizeof buf);
        std::size_t n = copyToFixed(buf, c.cap, c.in);
        EXPECT_EQ(std::string(buf, n), c.out) << c.in << " cap " << c.cap;
        for (std::size_t i = n; i < c.cap; ++i) EXPECT_EQ(buf[i], '\0') << "byte " << i;
        EXPECT_EQ(buf[c.cap], 'Z') << "wrote past the buffer";
    }
}

TEST(FixedText, LongUserNameKeepsFirst63Bytes) {
    char user[64];
    std::string longName(200, 'u');
    EXPECT_EQ(copyToFixed(user, longName), 63u);
    EXPECT_EQ(fixedText(user), std::string(63, 'u'));
}

TEST(FixedText, AnEmptyViewWithoutStorageClearsTheField) {
    // A default string_view (an absent name) has no bytes behind it at all.
    char name[8];
    std::memset(name, 'Z', sizeof name);
    EXPECT_EQ(copyToFixed(name, std::string_view{}), 0u);
    EXPECT_EQ(std::string(name, sizeof name), std::string(sizeof name, '\0'));
}
