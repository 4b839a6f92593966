/*
 * Checks the status bar texts. The left text is tested for the all-cameras grid, a page of it, a
 * layout and the focus view. The right text, the reconnect notice and the unsaved-last-run notice
 * are tested too.
 */
#include "gui/status_texts.h"

#include <gtest/gtest.h>

TEST(StatusTexts, LeftText) {
    StatusBarInputs one;
    one.allCamerasTab = true;
    one.cameras = 1;
    EXPECT_EQ(leftStatusText(one), "1 camera, 0 streaming");

    StatusBarInputs two = one;
    two.cameras = 2;
    two.streaming = 1;
    EXPECT_EQ(leftStatusText(two), "2 cameras, 1 streaming");

    // With 4 columns, page index 1 of 20 cameras covers cameras 17 to 20, so a page here holds 16
    // cameras and page 0 would show 1 to 16.
    StatusBarInputs paged;
    paged.allCamerasTab = true;
    paged.cameras = 20;
    paged.layoutColumns = 4;
    paged.pageIndex = 1;
    paged.streaming = 5;
    EXPECT_EQ(leftStatusText(paged), "cameras 17-20 of 20, 5 streaming");
    // Full screen only appends its suffix; the range and counts stay the same.
    paged.fullScreen = true;
    EXPECT_EQ(leftStatusText(paged), "cameras 17-20 of 20, 5 streaming (full screen)");

    StatusBarInputs layout;
    layout.layoutShown = true;
    layout.layoutFilled = 2;
    layout.layoutRegions = 3;
    layout.layoutStreaming = 1;
    EXPECT_EQ(leftStatusText(layout), "2 of 3 cells filled, 1 streaming");

    StatusBarInputs focus;
    focus.focusView = true;
    // The focus text names the camera by selectedName; the number 2 does not appear in it.
    focus.selectedCamera = 2;
    focus.selectedName = "Door";
    focus.fullScreen = true;
    EXPECT_EQ(leftStatusText(focus), "Focus: Door - F12 or double-click to return to grid (full screen)");
}

TEST(StatusTexts, RightTextAndReconnectNotice) {
    EXPECT_EQ(rightStatusText("Door", "Streaming (software)"), "Door: Streaming (software)");
    EXPECT_EQ(reconnectNotice("Gate", 60), "Gate: reconnecting in 60s");
    EXPECT_EQ(lastRunUnsavedNotice("/mnt/share/halvorine-vivuvoz.xml"),
              "The last settings change before the previous exit was not saved: /mnt/share/halvorine-vivuvoz.xml did "
              "not answer");
    // A Streaming text with a suffix not used elsewhere still counts as streaming.
    EXPECT_TRUE(isStreamingStatus("Streaming (software decode)"));
    EXPECT_FALSE(isStreamingStatus("Not connected"));
}
