/*
 * Checks the arithmetic that places a video frame in a cell. letterboxRect fits a frame of a given
 * width/height ratio inside the cell with centred bars, or fills the cell when stretching. toNdc
 * maps a pixel rectangle to device coordinates with y pointing up. The rubber-band helpers turn
 * two drag corners into a clamped rectangle, decide whether an inner pass fits, and inset it by
 * one pixel.
 */
#include "gui/render/letterbox.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
void expectRect(const PixelRect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}
}  // namespace

TEST(Letterbox, FitsOrStretches) {
    struct Case {
        float cw, ch;
        float aspect;  // the frame's width / height
        bool stretch;
        float x, y, w, h;
    };
    // Infinite and NaN ratios, like zero and negative ones, must give an empty rectangle unless
    // stretching.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {800, 600, 16.0f / 9, false, 0, 75, 800, 450},      // 16:9 in 4:3: bars above and below
        {800, 600, 16.0f / 9, true, 0, 0, 800, 600},        // stretch: the whole cell
        {1920, 1080, 4.0f / 3, false, 240, 0, 1440, 1080},  // 4:3 in 16:9: bars left and right
        {640, 480, 4.0f / 3, false, 0, 0, 640, 480},        // same shape
        {100, 100, 16.0f / 9, false, 0, 21.875f, 100, 56.25f},  // not rounded
        {321, 240, 0.5f, false, 100.5f, 0, 120, 240},
        {0, 480, 4.0f / 3, false, 0, 0, 0, 0},  // zero-size cell: nothing
        {640, -1, 4.0f / 3, true, 0, 0, 0, 0},
        {640, 480, 0, false, 0, 0, 0, 0},  // no frame size yet
        {640, 480, 0, true, 0, 0, 640, 480},  // stretching needs none
        {640, 480, -1, false, 0, 0, 0, 0},
        {640, 480, inf, false, 0, 0, 0, 0},
        {640, 480, nan, false, 0, 0, 0, 0},
    };
    // Worked case: 800x600 at 16:9 is limited by width, so height = 800 / (16/9) = 450 and y =
    // (600 - 450) / 2 = 75. At ratio 0.5 the 321x240 cell is limited by height, so width = 120 and
    // x = 100.5.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cw << "x" << c.ch << " aspect " << c.aspect);
        expectRect(letterboxRect(c.cw, c.ch, c.aspect, c.stretch), c.x, c.y, c.w, c.h);
    }
}

TEST(Letterbox, DeviceCoordinates) {
    // Pixel y 75 maps to 1 - 2*75/600 = 0.75, and the bottom edge at 525 maps to -0.75.
    NdcRect whole = toNdc({0, 0, 800, 600}, 800, 600);
    EXPECT_FLOAT_EQ(whole.x0, -1);
    EXPECT_FLOAT_EQ(whole.y0, 1);
    EXPECT_FLOAT_EQ(whole.x1, 1);
    EXPECT_FLOAT_EQ(whole.y1, -1);
    NdcRect bars = toNdc({0, 75, 800, 450}, 800, 600);
    EXPECT_FLOAT_EQ(bars.y0, 0.75f);
    EXPECT_FLOAT_EQ(bars.y1, -0.75f);
}

TEST(Letterbox, RubberBandIsNormalisedAndClamped) {
    expectRect(normalisedBand(300, 200, 100, 50, 640, 480), 100, 50, 200, 150);  // dragged up-left
    expectRect(normalisedBand(-10, 500, 700, -3, 640, 480), 0, 0, 640, 480);
    expectRect(normalisedBand(5, 5, 9, 9, 0, 0), 1, 1, 0, 0);  // sides of at least 1
    // A band needs sides of 3 or more for the inner pass; a side of 2 is enough to refuse it.
    EXPECT_TRUE(bandHasInnerPass({0, 0, 3, 3}));
    EXPECT_FALSE(bandHasInnerPass({0, 0, 2, 30}));
    EXPECT_FALSE(bandHasInnerPass({0, 0, 30, 2}));
    // One pixel comes off each side: x 10 becomes 11 and width 30 becomes 28.
    expectRect(insetBand({10, 20, 30, 40}), 11, 21, 28, 38);
}
