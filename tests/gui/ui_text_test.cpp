/*
 * Checks text rules for menu labels, captions and UTF-8 cuts. It also checks when a saved window
 * rectangle counts as on screen and as large enough.
 */
#include <climits>

#include <gtest/gtest.h>

#include "foundation/fixed_text.h"
#include "gui/ui_text.h"
#include "gui/window_placement.h"

TEST(UiText, CameraTextNeverBecomesAMnemonicOrAccelerator) {
    // The ampersand is doubled and the tab becomes a space, so camera text can make neither a
    // mnemonic nor an accelerator.
    EXPECT_EQ(escapeMenuLabel("Main&Sub\tCtrl+Q"), "Main&&Sub Ctrl+Q");
    EXPECT_EQ(escapeMenuLabel("plain"), "plain");
    EXPECT_EQ(plainCaptionText("Gate\n1\tA&B"), "Gate 1 A&B");
    EXPECT_EQ(utf8CutLength("ab\xc3\xa9", 3), 2u);
}

TEST(WindowPlacement, OffScreenAndExtremeRectangles) {
    const std::vector<ScreenRect> one{{0, 0, 1920, 1080}};
    EXPECT_TRUE(placementOnScreen({100, 100, 800, 600}, one));
    EXPECT_FALSE(placementOnScreen({5000, 0, 1920, 1080}, one));
    // x -799 with width 800 leaves one pixel column at x 0; x -800 ends just before the screen.
    EXPECT_TRUE(placementOnScreen({-799, 0, 800, 600}, one));  // one pixel overlaps
    EXPECT_FALSE(placementOnScreen({-800, 0, 800, 600}, one));
    // Rectangles whose far edge would overflow int are rejected, not wrapped round onto the
    // screen.
    EXPECT_FALSE(placementOnScreen({INT_MAX, INT_MAX, INT_MAX, INT_MAX}, one));
    EXPECT_FALSE(placementOnScreen({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, one));
    EXPECT_FALSE(placementLargeEnough({0, 0, 399, 300}));
    EXPECT_TRUE(placementLargeEnough({0, 0, 400, 300}));
}

