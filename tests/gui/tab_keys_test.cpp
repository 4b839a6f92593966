/*
 * Checks how open tabs are saved into two settings texts and restored. Unknown, duplicate, camera
 * and malformed keys are dropped, and a known startup layout replaces the saved set. Saved tabs
 * come back in their order with the same active tab.
 */
#include "gui/tab_keys.h"

#include <cstring>

#include "foundation/fixed_text.h"

#include <gtest/gtest.h>

namespace {
// The layouts that exist for these tests; any other layout key is dropped on restore.
bool known(const std::string& id) { return id == "L1" || id == "L2"; }
}  // namespace

// Per the table, "none" restores no tabs with active -1, and an empty list restores just all. An
// active key that is not restored leaves tab 0 active. A known startup layout replaces the list,
// while an unknown one is ignored.
TEST(TabKeys, RestoreTable) {
    struct Case {
        const char* startup;
        const char* open;
        const char* active;
        std::vector<std::string> keys;
        int activeIndex;
    } cases[] = {
        {"", "none", "", {}, -1},
        {"", "", "", {"all"}, 0},
        {"", "all,all,,cam:abc,gone", "", {"all"}, 0},
        {"", "all,L1,L2", "L2", {"all", "L1", "L2"}, 2},
        {"", "L1,all", "cam:abc", {"L1", "all"}, 0},
        {"L2", "all,L1", "L1", {"L2"}, 0},
        {"deleted", "L1", "", {"L1"}, 0},
        {"", "L1,bad\x01key,L1", "", {"L1"}, 0},
        {"", "cam:x", "", {"all"}, 0},
    };
    for (const Case& c : cases) {
        const TabRestore r = restoreTabs(c.startup, c.open, c.active, known);
        EXPECT_EQ(r.keys, c.keys) << "open_tabs=" << c.open;
        EXPECT_EQ(r.active, c.activeIndex) << "open_tabs=" << c.open;
    }
}

TEST(TabKeys, SaveLeavesCameraTabsOut) {
    // Camera tabs are left out and the index refers to the list given. Index 2 (L1) saves L1, but
    // index 1 (a camera) saves no active tab.
    TabSave s = saveTabs({"all", "cam:1234", "L1"}, 2);
    EXPECT_EQ(s.openTabs, "all,L1");
    EXPECT_EQ(s.activeTab, "L1");
    s = saveTabs({"all", "cam:1234", "L1"}, 1);
    EXPECT_EQ(s.activeTab, "");
    s = saveTabs({"cam:1"}, 0);
    EXPECT_EQ(s.openTabs, "none");
    s = saveTabs({}, -1);
    EXPECT_EQ(s.openTabs, "none");
    EXPECT_EQ(s.activeTab, "");
    s = saveTabs({"a,b", "L1"}, 0);  // a key with a comma could never come back whole
    EXPECT_EQ(s.openTabs, "L1");
}

TEST(TabKeys, SavedTabsComeBackAsTheyWere) {
    const std::vector<std::string> keys{"L2", "all", "L1"};
    const TabSave s = saveTabs(keys, 1);
    const TabRestore r = restoreTabs("", s.openTabs, s.activeTab, known);
    EXPECT_EQ(r.keys, keys);
    EXPECT_EQ(r.active, 1);
}

TEST(TabKeys, SavedTabTextNeverSplitsACharacter) {
    char buf[6];
    copyToFixed(buf, "abcd\xc3\xa9z");  // "abcdéz": the é does not fit whole
    EXPECT_STREQ(buf, "abcd");
    copyToFixed(buf, "abc");
    EXPECT_STREQ(buf, "abc");
}
