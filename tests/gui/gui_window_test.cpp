// The real program in a real window: start-up, placement, views, themes and exit.
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/gui/gui_session.h"

namespace {
// Three cameras on loopback port 9 with connect="0"; the second name holds an XML entity (&amp;).
const char* const THREE_CAMERAS =
    "  <Camera id=\"11111111-1111-4111-8111-111111111111\" name=\"Front Door\" host=\"127.0.0.1\" onvif_port=\"9\" "
    "username=\"admin\" password=\"x\" connect=\"0\" />\n"
    "  <Camera id=\"22222222-2222-4222-8222-222222222222\" name=\"Yard &amp; Gate\" host=\"127.0.0.1\" "
    "onvif_port=\"9\" username=\"admin\" password=\"x\" connect=\"0\" />\n"
    "  <Camera id=\"33333333-3333-4333-8333-333333333333\" name=\"Garage\" host=\"127.0.0.1\" onvif_port=\"9\" "
    "username=\"admin\" password=\"x\" connect=\"0\" />\n";

// Skips, rather than fails, a test when the session found no display.
#define REQUIRE_DISPLAY(session)                                                   \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"

// Each search restarts one past the last hit, so overlapping matches count too: "aa" occurs 3
// times in "aaaa". Used to tell whether a new log line arrived after a key.
size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Every channel within tolerance either way: with the default 12, (250,230,240) is near
// 240,240,240.
bool near(const Rgb& c, int r, int g, int b, int tolerance = 12) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}
}  // namespace

// Three cameras with layout_columns 0 give a 2 x 2 grid; the placement 60,40 1000x640 must show up
// in the start-up log, in the close log and in the saved file.
TEST(GuiWindow, StartsShowsTheGridAndSavesPlacementAndTabsOnExit) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig("layout_columns=\"0\" show_captions=\"1\" window_x=\"60\" window_y=\"40\" window_w=\"1000\" "
                  "window_h=\"640\" open_tabs=\"all\"",
                  THREE_CAMERAS);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
    const std::string log = s.log();
    EXPECT_NE(log.find("[gui] gui_run: entry"), std::string::npos);
    EXPECT_NE(log.find("[gui] splash: shown (640x400)"), std::string::npos);
    EXPECT_NE(log.find("[gui] startup: restored placement 60,40 1000x640"), std::string::npos) << log;
    EXPECT_NE(log.find("[gui] relayout: n=3 cols=2 rows=2"), std::string::npos) << log;

    // Full screen and back, then focus view shows one camera.
    ASSERT_TRUE(s.key("F11"));
    EXPECT_TRUE(s.waitForLog("[gui] full screen ON", std::chrono::seconds(10))) << s.log();
    // Out of full screen the grid is the window less the 180-pixel sidebar.
    const size_t normalLayouts = occurrences(s.log(), "area=820x");
    ASSERT_TRUE(s.key("Escape"));
    // Polls at most 100 times 100 ms, that is 10 s, for the count to grow.
    for (int i = 0; i < 100 && occurrences(s.log(), "area=820x") == normalLayouts; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(occurrences(s.log(), "area=820x"), normalLayouts) << "Escape leaves full screen\n" << s.log();
    // The focus view holds one camera, hence n=1 cols=1 rows=1.
    ASSERT_TRUE(s.key("F12"));
    EXPECT_TRUE(s.waitForLog("[gui] relayout: n=1 cols=1 rows=1", std::chrono::seconds(10))) << s.log();

    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
    // The full-screen round trip must leave the saved placement at its starting values.
    EXPECT_NE(s.log().find("[gui] close: placement 60,40 1000x640 max=0"), std::string::npos) << s.log();
    const std::string saved = s.config();
    EXPECT_EQ(attributeOf(saved, "Settings", "window_x"), "60");
    EXPECT_EQ(attributeOf(saved, "Settings", "window_w"), "1000");
    EXPECT_EQ(attributeOf(saved, "Settings", "window_h"), "640");
    EXPECT_EQ(attributeOf(saved, "Settings", "open_tabs"), "all");
}

TEST(GuiWindow, OffScreenPlacementFallsBackAndNoTabsShowsTheEmptyView) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    // x 5000 lies beyond the session's 1600-pixel-wide screen, so the saved placement is rejected;
    // open_tabs="none" opens no view, hence no relayout line at all.
    s.writeConfig("window_x=\"5000\" window_y=\"0\" window_w=\"1600\" window_h=\"1000\" open_tabs=\"none\"",
                  THREE_CAMERAS);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
    EXPECT_NE(s.log().find("[gui] startup: saved placement off-screen, using default"), std::string::npos);
    EXPECT_EQ(s.log().find("[gui] relayout: n="), std::string::npos) << "no view is open";
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
    EXPECT_EQ(attributeOf(s.config(), "Settings", "open_tabs"), "none");
}

TEST(GuiWindow, ADoubleClickOnTheEmptyViewOpensAllCameras) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"640\" open_tabs=\"none\"", THREE_CAMERAS);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
    // After 2.8 s the splash is gone, so the double-click at 500,320, the middle of the 1000 x 640
    // window at 0,0, reaches the empty view.
    std::this_thread::sleep_for(std::chrono::milliseconds(2800));  // the splash covers the middle at first
    ASSERT_TRUE(s.doubleClick(500, 320));
    EXPECT_TRUE(s.waitForLog("[gui] relayout: n=3 cols=2 rows=2", std::chrono::seconds(10))) << s.log();
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
    // Opening every camera this way is saved as open_tabs="all".
    EXPECT_EQ(attributeOf(s.config(), "Settings", "open_tabs"), "all");
}

TEST(GuiWindow, FollowsTheDesktopThemeInBothSchemes) {
    // Each scheme gets its own session, so its own program and data folder; a missing display
    // skips the whole test on the first pass.
    for (const bool dark : {false, true}) {
        GuiSession s;
        REQUIRE_DISPLAY(s);
        s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"600\" open_tabs=\"all\"", THREE_CAMERAS);
        // GTK_THEME picks the light or dark variant of Adwaita for the program.
        s.addEnv(dark ? "GTK_THEME=Adwaita:dark" : "GTK_THEME=Adwaita");
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
        EXPECT_NE(s.log().find(dark ? "theme = dark" : "theme = light"), std::string::npos) << s.log();
        // Wait out the splash, then look at the status bar (bottom rows of the window).
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        const std::string shot = s.dataDir() + "/shot.png";
        ASSERT_TRUE(s.screenshot(shot));
        // y 590 lies in the bottom rows of the 600-high window at 0,0, on the status bar: about 30
        // grey when dark, 240 when light, within 12.
        const Rgb status = GuiSession::pixel(shot, 500, 590);
        EXPECT_TRUE(dark ? near(status, 30, 30, 30) : near(status, 240, 240, 240))
            << "status bar " << status.r << "," << status.g << "," << status.b;
        // x 990 lies inside the grid near the window's right edge; three near-black backgrounds
        // are accepted in either scheme, within 20.
        const Rgb grid = GuiSession::pixel(shot, 990, 300);
        EXPECT_TRUE(near(grid, 17, 17, 17, 20) || near(grid, 16, 16, 16, 20) || near(grid, 0, 0, 0, 20))
            << "grid " << grid.r << "," << grid.g << "," << grid.b;
        ASSERT_TRUE(s.key("alt+F4"));
        ASSERT_TRUE(s.waitForExit()) << s.log();
    }
}

TEST(GuiWindow, LayoutTabsShowTheirRegionsAndPageDownCyclesLayouts) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    const std::string l1 = "aaaaaaaa-0000-4000-8000-000000000001";
    const std::string l2 = "aaaaaaaa-0000-4000-8000-000000000002";
    // Two tabs open, the all view and l1, with l1 active: its 2 x 2 grid holds two cameras, Garage
    // spanning both rows, hence n=2 cols=2 rows=2 at start.
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"640\" open_tabs=\"all," + l1 +
                      "\" active_tab=\"" + l1 + "\"",
                  std::string(THREE_CAMERAS) + "  <Layout id=\"" + l1 +
                      "\" name=\"Entrances\" rows=\"2\" cols=\"2\">\n"
                      "    <Cell x=\"0\" y=\"0\" w=\"1\" h=\"1\" camera=\"11111111-1111-4111-8111-111111111111\" />\n"
                      "    <Cell x=\"1\" y=\"0\" w=\"1\" h=\"2\" camera=\"33333333-3333-4333-8333-333333333333\" />\n"
                      "  </Layout>\n  <Layout id=\"" + l2 +
                      "\" name=\"Yard\" rows=\"1\" cols=\"1\">\n"
                      "    <Cell x=\"0\" y=\"0\" w=\"1\" h=\"1\" camera=\"22222222-2222-4222-8222-222222222222\" />\n"
                      "  </Layout>\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
    EXPECT_NE(s.log().find("[gui] relayout: n=2 cols=2 rows=2"), std::string::npos) << s.log();
    // Next is xdotool's name for Page Down: it goes on to the Yard layout with its one cell.
    ASSERT_TRUE(s.key("Next"));
    EXPECT_TRUE(s.waitForLog("[gui] relayout: n=1 cols=1 rows=1", std::chrono::seconds(10))) << s.log();
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
    const std::string saved = s.config();
    // Reaching l2 opens it as a tab, so the saved list grows to all,l1,l2 and l2 is saved as
    // active.
    EXPECT_EQ(attributeOf(saved, "Settings", "open_tabs"), "all," + l1 + "," + l2);
    EXPECT_EQ(attributeOf(saved, "Settings", "active_tab"), l2);
}

// A column count far beyond the grid's from a hand-edited file: the program
// starts with one automatic page of every camera and saves 12.
TEST(GuiWindow, AHugeColumnCountFromTheFileShowsEveryCameraOnOnePage) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    std::string cameras;
    // Twenty cameras with short ids c0 to c19 and no credentials.
    for (int i = 0; i < 20; ++i)
        cameras += "  <Camera id=\"c" + std::to_string(i) + "\" name=\"Cam " + std::to_string(i) +
                   "\" host=\"127.0.0.1\" onvif_port=\"9\" connect=\"0\" />\n";
    // 65536 lies far outside 0..12: the log must report the clamp, and the saved file must hold
    // 12.
    s.writeConfig("layout_columns=\"65536\" window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"640\" "
                  "open_tabs=\"all\"",
                  cameras);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
    // Twelve columns squared hold every camera: all 20 on one automatic page.
    EXPECT_TRUE(s.waitForLog("[gui] relayout: n=20 ", std::chrono::seconds(10))) << s.log();
    EXPECT_NE(s.log().find("config setting layout_columns=65536 is outside 0..12; using 12"), std::string::npos);
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
    EXPECT_EQ(attributeOf(s.config(), "Settings", "layout_columns"), "12");
}
