// The sidebar of the real program in a real window: the camera tree, its
// folders and the saved device order, and the sidebar's colours in both themes.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/gui/gui_session.h"

namespace {
#define REQUIRE_DISPLAY(session) \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"

const char* const CAMERAS =
    "  <Folder id=\"f-outdoor\" name=\"Outdoor\" />\n"
    "  <Camera id=\"a\" name=\"Front Door\" host=\"127.0.0.1\" onvif_port=\"9\" connect=\"0\" folder=\"f-outdoor\" />\n"
    "  <Camera id=\"b\" name=\"Yard\" host=\"127.0.0.1\" onvif_port=\"9\" connect=\"0\" />\n"
    "  <Camera id=\"c\" name=\"Garage\" host=\"127.0.0.1\" onvif_port=\"9\" connect=\"0\" />\n";
const char* const WINDOW = "window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"900\" open_tabs=\"all\" ";

// A point on the tree below its items.
constexpr int TREE_X = 90, TREE_EMPTY_Y = 420;

bool eventually(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

bool near(const Rgb& c, int r, int g, int b, int tolerance = 6) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

std::string rgbText(const Rgb& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The Folder elements' names of a saved file, in order.
std::string savedFolders(const std::string& xml) {
    std::string out;
    for (size_t at = xml.find("<Folder "); at != std::string::npos; at = xml.find("<Folder ", at + 1))
        out += attributeOf(xml.substr(at), "Folder", "name") + ";";
    return out;
}

// Opens a popup menu of the tree and picks its n-th item (from 1) with the keyboard.
bool pickMenuItem(GuiSession& s, int n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    std::string keys;
    for (int i = 0; i < n; ++i) keys += " Down";
    return s.xdotool("key --delay 120" + keys + " Return");
}

// Types into the dialog with this title and confirms it.
bool answerPrompt(GuiSession& s, const std::string& title, const std::string& text) {
    return s.xdotool("search --sync --name '^" + title + "$' windowfocus --sync key --clearmodifiers ctrl+a type --delay 40 '" +
                     text + "'") &&
           s.xdotool("key --delay 100 Return");
}
}  // namespace

TEST(GuiSidebar, FoldersAreMadeRenamedAndDeletedAndTheDeviceOrderIsSavedEachTime) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig(std::string(WINDOW) + "device_order=\"b,x,a\"", CAMERAS);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
    EXPECT_NE(s.log().find("[gui] camera tree: 1 folders, 3 cameras"), std::string::npos) << s.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // the splash goes

    // New folder from the menu of the tree's empty space.
    ASSERT_TRUE(s.xdotool("mousemove --sync " + std::to_string(TREE_X) + " " + std::to_string(TREE_EMPTY_Y) +
                          " click 3"));
    ASSERT_TRUE(pickMenuItem(s, 1));
    ASSERT_TRUE(answerPrompt(s, "New Folder", "  Alpha  "));
    ASSERT_TRUE(eventually([&] { return savedFolders(s.config()) == "Outdoor;Alpha;"; })) << s.config();
    // The unknown id is gone from the order and the missing camera appended.
    EXPECT_EQ(attributeOf(s.config(), "Settings", "device_order"), "b,a,c");

    // Rename it: the tree shows Outdoor, Front Door (inside it), Alpha, Yard, Garage.
    ASSERT_TRUE(s.xdotool("mousemove --sync " + std::to_string(TREE_X) + " " + std::to_string(TREE_EMPTY_Y) +
                          " click 1"));
    ASSERT_TRUE(s.key("Home Down Down Menu"));
    ASSERT_TRUE(pickMenuItem(s, 2));
    ASSERT_TRUE(answerPrompt(s, "Rename Folder", "Beta"));
    ASSERT_TRUE(eventually([&] { return savedFolders(s.config()) == "Outdoor;Beta;"; })) << s.config();
    EXPECT_EQ(attributeOf(s.config(), "Settings", "device_order"), "b,a,c");

    // Delete Outdoor: its camera goes back to the top level.
    ASSERT_TRUE(s.key("Home Menu"));
    ASSERT_TRUE(pickMenuItem(s, 3));
    ASSERT_TRUE(s.xdotool("search --sync --name '^Delete Folder$' windowfocus --sync key --delay 100 alt+y"));
    ASSERT_TRUE(eventually([&] { return savedFolders(s.config()) == "Beta;"; })) << s.config();
    const std::string saved = s.config();
    EXPECT_EQ(attributeOf(saved, "Camera", "folder"), "") << saved;
    EXPECT_EQ(attributeOf(saved, "Settings", "device_order"), "b,a,c");
    EXPECT_NE(s.log().find("[gui] camera tree: 1 folders, 3 cameras"), std::string::npos);

    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
}

TEST(GuiSidebar, FollowsTheThemeInBothSchemes) {
    for (const bool dark : {false, true}) {
        GuiSession s;
        REQUIRE_DISPLAY(s);
        s.writeConfig(WINDOW, CAMERAS);
        s.addEnv(dark ? "GTK_THEME=Adwaita:dark" : "GTK_THEME=Adwaita");
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        const std::string shot = std::string("sidebar-") + (dark ? "dark" : "light") + ".png";
        ASSERT_TRUE(s.screenshot(shot));
        const Rgb tree = GuiSession::pixel(shot, TREE_X, TREE_EMPTY_Y);
        EXPECT_TRUE(dark ? near(tree, 37, 37, 38) : near(tree, 255, 255, 255)) << "tree " << rgbText(tree);
        ASSERT_TRUE(s.key("alt+F4"));
        ASSERT_TRUE(s.waitForExit()) << s.log();
    }
}
