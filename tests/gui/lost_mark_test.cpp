// When a cell marks its picture old: a table of status and frame sequences,
// judged by the mark and text they end with.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/lost_mark.h"

namespace {
using Clock = LostMark::Clock;
using std::chrono::milliseconds;

// One input to a LostMark. Status steps use every field, while Frame steps use only at, the
// frame's posting time.
struct Step {
    enum Kind { Status, Frame } kind;
    std::string text;  // Status: the status text
    bool streaming = false;
    bool picture = true;  // Status: the cell holds a picture
    int at = 0;           // ms: when the status arrived / when the frame was posted (-1: unknown)
};

// A named sequence of steps, and the mark and text the LostMark must hold after the last one.
// Every case here with shown false expects empty text.
struct Case {
    const char* name;
    std::vector<Step> steps;
    bool shown;
    std::string text;
};
}  // namespace

TEST(LostMark, StatusesAndFramesInEveryOrder) {
    // All times are offsets from one base, so only their order matters. A frame at 9 was posted
    // before a status at 10, even when it is handed over after it.
    const Clock::time_point zero = Clock::now();
    const std::string lost = "Connection lost - reconnecting...";
    const std::vector<Case> cases = {
        {"a lost stream marks the picture", {{Step::Status, lost, false, true, 10}}, true, lost},
        {"nothing to mark without a picture", {{Step::Status, lost, false, false, 10}}, false, ""},
        {"a streaming status alone keeps the mark",
         {{Step::Status, lost, false, true, 10}, {Step::Status, "Streaming (software)", true, true, 20}}, true, lost},
        {"the text follows the status",
         {{Step::Status, lost, false, true, 10}, {Step::Status, "Connecting...", false, true, 20}}, true, "Connecting..."},
        {"a frame posted after the status clears it",
         {{Step::Status, lost, false, true, 10}, {Step::Frame, "", false, true, 11}}, false, ""},
        {"a frame posted before the status but shown after keeps it",
         {{Step::Status, lost, false, true, 10}, {Step::Frame, "", false, true, 9}}, true, lost},
        {"a frame of unknown age clears it",
         {{Step::Status, lost, false, true, 10}, {Step::Frame, "", false, true, -1}}, false, ""},
        {"the picture dropped: the mark goes",
         {{Step::Status, lost, false, true, 10}, {Step::Status, "Disconnected", false, false, 20}}, false, ""},
        {"lost again after a frame",
         {{Step::Status, lost, false, true, 10}, {Step::Frame, "", false, true, 15},
          {Step::Status, "stream: EndOfStream", false, true, 30}, {Step::Frame, "", false, true, 25}},
         true, "stream: EndOfStream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh LostMark, so no case sees another's state.
        LostMark mark;
        for (const Step& s : c.steps) {
            if (s.kind == Step::Status)
                mark.status(s.text, s.streaming, s.picture, zero + milliseconds(s.at));
            else
                mark.frame(s.at < 0 ? Clock::time_point{} : zero + milliseconds(s.at));
        }
        EXPECT_EQ(mark.shown, c.shown);
        EXPECT_EQ(mark.text, c.text);
    }
}

// status and frame return true only when the mark or its text changed. A frame with nothing
// marked, the same lost text again and a streaming status that keeps the mark all return false.
TEST(LostMark, ReportsOnlyChanges) {
    const Clock::time_point t = Clock::now();
    LostMark mark;
    EXPECT_FALSE(mark.frame(t));
    EXPECT_TRUE(mark.status("Connection lost - reconnecting...", false, true, t));
    EXPECT_FALSE(mark.status("Connection lost - reconnecting...", false, true, t + milliseconds(5)));
    EXPECT_TRUE(mark.status("Connecting...", false, true, t + milliseconds(6)));
    EXPECT_FALSE(mark.status("Streaming (software)", true, true, t + milliseconds(7)));
    // The frame at 8 is newer than the status at 6, so it clears the mark. The frame at 9 finds
    // nothing left to clear.
    EXPECT_TRUE(mark.frame(t + milliseconds(8)));
    EXPECT_FALSE(mark.frame(t + milliseconds(9)));
}
