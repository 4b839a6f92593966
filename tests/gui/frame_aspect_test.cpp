// A frame scaled down to its cell is rounded to even sizes: the cell keeps the
// stream's shape (no relayout) unless the shape really changed.
#include <gtest/gtest.h>

#include "gui/frame_aspect.h"

namespace {

struct AspectCase {
    float known;
    int width, height;
    bool differs;
};

TEST(FrameAspectTest, RoundedScaledFramesKeepTheShapeRealChangesDoNot) {
    const float wide = 1920.0f / 1080.0f;
    const AspectCase cases[] = {
        {0.0f, 1920, 1080, true},  // nothing known yet
        {wide, 1920, 1080, false},
        {wide, 444, 250, false},   // 1080p scaled into a 480 x 250 cell
        {wide, 476, 268, false},
        {wide, 2, 2, false},       // tiny cells say nothing about the shape
        {wide, 0, 0, false},       // no size
        {wide, 640, 480, true},    // the stream changed to 4:3
        {wide, 1440, 1080, true},
        {4.0f / 3.0f, 480, 270, true},
        {wide, 1920, 1088, true},  // 16:9 to 1920 x 1088 is a real (small) change
    };
    for (const AspectCase& c : cases)
        EXPECT_EQ(aspectDiffers(c.known, c.width, c.height), c.differs)
            << c.known << " vs " << c.width << "x" << c.height;
}

}  // namespace
