/*
 * Checks, as one table, how chooseProfileIndex picks a stream profile index from a list of profile
 * names and a ProfileWish. Each row gives the names, the wish, the expected index and a reason
 * that is printed on failure. The rows cover matching "sub" in any letter case, falling back to
 * the first or last profile, stored and override indexes in and out of range, and the empty list,
 * which expects -1.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "foundation/profile_choice.h"

TEST(ProfileChoice, ChoiceTable) {
    using Names = std::vector<std::string_view>;
    const Names mainSub{"MainStream", "SubStream", "ThirdStream"};
    const Names plain{"A", "B", "C"};
    struct Case {
        Names names;
        // The three fields are brace-initialised in this order, so {false, 5, -1} means grid view,
        // stored index 5 and no override.
        ProfileWish wish;  // focus_view, stored, stream_override
        int want;
        const char* why;
    };
    const Case cases[] = {
        {mainSub, {false, -1, -1}, 1, "grid picks sub"},
        {mainSub, {true, -1, -1}, 0, "focus picks main"},
        {{"MAIN", "SUB"}, {false, -1, -1}, 1, "sub in any letter case"},
        {{"MAIN", "SUB"}, {true, -1, -1}, 0, "main in any letter case"},
        {{"MainSUBstream", "x"}, {false, -1, -1}, 0, "sub anywhere in the name"},
        {plain, {false, -1, -1}, 2, "grid without sub: the last"},
        {plain, {true, -1, -1}, 0, "focus without sub: the first"},
        {{"subA", "SUBb"}, {true, -1, -1}, 0, "focus when all are sub: the first"},
        {{"su", "ub", "x"}, {false, -1, -1}, 2, "names shorter than sub never hold it"},
        {{"only"}, {false, 5, -1}, 0, "single profile, stored out of range"},
        {{"only"}, {true, -1, -1}, 0, "single profile in focus"},
        {mainSub, {false, 5, -1}, 1, "stored out of range: automatic"},
        {mainSub, {false, 2, -1}, 2, "stored choice in the grid"},
        {mainSub, {true, 2, -1}, 2, "stored choice in focus"},
        {mainSub, {false, 0, 2}, 2, "the override wins in the grid"},
        {mainSub, {true, -1, 2}, 0, "the override is ignored in focus"},
        {plain, {true, 1, 0}, 1, "in focus the stored choice holds against the override"},
        {mainSub, {false, -1, 7}, 1, "an override out of range is ignored"},
        {{}, {false, 0, -1}, -1, "no profiles"},
    };
    // The why text is streamed only when an expectation fails, so a failure names its row.
    for (const Case& c : cases) EXPECT_EQ(chooseProfileIndex(c.names, c.wish), c.want) << c.why;
}
