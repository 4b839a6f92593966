// The sidebar of the real program in a real window: the camera tree, its
// folders and the saved device order, and the sidebar's colours in both themes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/gui/gui_session.h"
#include "tests/support/child_process.h"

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
// With a PTZ camera selected the PTZ section takes the lower half of the sidebar.
constexpr int TREE_EMPTY_Y_WITH_PTZ = 180;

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

// Where a screenshot goes: HV_GUI_SHOT_DIR keeps it for a human to look at.
std::string shotPath(const GuiSession& s, const std::string& name) {
    const char* keep = std::getenv("HV_GUI_SHOT_DIR");
    return (keep && *keep ? std::string(keep) : s.dataDir()) + "/" + name;
}

// How many pixels of a screen rectangle have this colour.
int countColour(const std::string& png, int x, int y, int w, int h, const Rgb& c) {
    const std::string colour = "rgb(" + rgbText(c) + ")";
    const std::string cmd = "convert '" + png + "' -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                            std::to_string(x) + "+" + std::to_string(y) + " +repage -fuzz 3% -fill black +opaque '" +
                            colour + "' -fill white -opaque '" + colour + "' -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null";
    int n = -1;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%d", &n) != 1) n = -1;
        pclose(p);
    }
    return n;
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

    // A double-click closes the Outdoor folder (first row); it stays closed through rebuilds.
    ASSERT_TRUE(s.doubleClick(TREE_X, 62));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // New folder from the menu of the tree's empty space.
    ASSERT_TRUE(s.xdotool("mousemove --sync " + std::to_string(TREE_X) + " " + std::to_string(TREE_EMPTY_Y) +
                          " click 3"));
    ASSERT_TRUE(pickMenuItem(s, 1));
    ASSERT_TRUE(answerPrompt(s, "New Folder", "  Alpha  "));
    ASSERT_TRUE(eventually([&] { return savedFolders(s.config()) == "Outdoor;Alpha;"; })) << s.config();
    // The unknown id is gone from the order and the missing camera appended.
    EXPECT_EQ(attributeOf(s.config(), "Settings", "device_order"), "b,a,c");

    // Rename it: the tree shows Outdoor (closed), Alpha, Yard, Garage.
    ASSERT_TRUE(s.xdotool("mousemove --sync " + std::to_string(TREE_X) + " " + std::to_string(TREE_EMPTY_Y) +
                          " click 1"));
    ASSERT_TRUE(s.key("Home Down Menu"));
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
        const std::string shot = shotPath(s, std::string("sidebar-") + (dark ? "dark" : "light") + ".png");
        ASSERT_TRUE(s.screenshot(shot));
        struct Probe {
            const char* what;
            int x, y;
            Rgb light, dark;
        };
        const Probe probes[] = {
            {"tree (surface)", TREE_X, TREE_EMPTY_Y, {255, 255, 255}, {37, 37, 38}},
            {"Devices header (button face)", 170, 37, {225, 225, 225}, {43, 43, 44}},
            {"layouts list (surface)", 100, 750, {255, 255, 255}, {37, 37, 38}},
            {"view options margin (background)", 2, 815, {240, 240, 240}, {30, 30, 30}},
        };
        for (const Probe& p : probes) {
            const Rgb want = dark ? p.dark : p.light;
            const Rgb got = GuiSession::pixel(shot, p.x, p.y);
            EXPECT_TRUE(near(got, want.r, want.g, want.b)) << p.what << ": " << rgbText(got);
        }
        ASSERT_TRUE(s.key("alt+F4"));
        ASSERT_TRUE(s.waitForExit()) << s.log();
    }
}

// The view-option buttons set and save their settings; a double-click on a
// camera opens its tab; F9 hides and shows the sidebar.
TEST(GuiSidebar, ViewOptionsCameraTabAndTheSidebarToggle) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig(WINDOW, CAMERAS);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));

    struct Option {
        int y;     // the button's row
        int item;  // menu item, from 1
        const char* setting;
        const char* saved;
    };
    const Option options[] = {{803, 3, "layout_columns", "2"}, {832, 2, "video_stretch", "1"}, {861, 2, "cell_aspect", "1"}};
    for (const Option& o : options) {
        ASSERT_TRUE(s.xdotool("mousemove --sync 90 " + std::to_string(o.y) + " click 1"));
        ASSERT_TRUE(pickMenuItem(s, o.item));
        EXPECT_TRUE(eventually([&] { return attributeOf(s.config(), "Settings", o.setting) == o.saved; }))
            << o.setting << "\n" << s.config();
    }
    EXPECT_TRUE(s.waitForLog("[gui] relayout: n=3 cols=2 rows=2", std::chrono::seconds(10))) << s.log();

    // Collapsing Devices leaves no stretching section: the others move up under its header.
    const std::string shot = shotPath(s, "collapsed.png");
    ASSERT_TRUE(s.xdotool("mousemove --sync 90 37 click 1"));
    EXPECT_TRUE(eventually([&] { return s.screenshot(shot) && near(GuiSession::pixel(shot, 170, 60), 225, 225, 225); }))
        << "Layouts header right under Devices: " << rgbText(GuiSession::pixel(shot, 170, 60));
    EXPECT_TRUE(near(GuiSession::pixel(shot, 2, 700), 240, 240, 240)) << "empty panel below the sections";
    ASSERT_TRUE(s.xdotool("mousemove --sync 90 37 click 1"));
    EXPECT_TRUE(eventually([&] { return s.screenshot(shot) && near(GuiSession::pixel(shot, 170, 60), 255, 255, 255); }))
        << "the tree is back";

    // Yard is the third row of the tree (Outdoor, Front Door, Yard, Garage): its tab shows it alone.
    ASSERT_TRUE(s.doubleClick(TREE_X, 108));
    EXPECT_TRUE(s.waitForLog("[gui] relayout: n=1 cols=1 rows=1", std::chrono::seconds(10))) << s.log();

    ASSERT_TRUE(s.key("F9"));
    EXPECT_TRUE(s.waitForLog("area=1000x", std::chrono::seconds(10))) << "the grid takes the sidebar's room\n"
                                                                       << s.log();
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
}

// A streaming camera's item turns bold with its status; its icon takes the
// streaming mark at the next rebuild of the tree, and keeps it.
TEST(GuiSidebar, AStreamingCameraIsMarkedAfterTheNextRebuild) {
    using namespace std::chrono_literals;
    GuiSession s;
    REQUIRE_DISPLAY(s);
    const std::string clip = s.dataDir() + "/clip.h264";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i color=c=0x3050A0:size=320x240:"
                           "rate=25 -t 2 -c:v libx264 -preset ultrafast -bf 0 -g 25 -pix_fmt yuv420p -f h264 '" +
                           clip + "'")
                              .c_str()),
              0);
    ChildProcess rtsp;
    const int rtspPort = rtsp.startAndWaitReady({systemPython(), simScript("rtsp_server.py"), "--mount", "/c=" + clip});
    ASSERT_GT(rtspPort, 0);
    ChildProcess cam;
    const int onvifPort = cam.startAndWaitReady({systemPython(), simScript("onvif_camera.py"), "--stream-uri",
                                                 "rtsp://192.168.1.10:" + std::to_string(rtspPort) + "/c"});
    ASSERT_GT(onvifPort, 0);
    s.writeConfig(WINDOW, "  <Camera id=\"a\" name=\"Front Door\" host=\"127.0.0.1\" onvif_port=\"" +
                              std::to_string(onvifPort) + "\" rtsp_port=\"" + std::to_string(rtspPort) +
                              "\" username=\"admin\" password=\"secret\" connect=\"1\" />\n"
                              "  <Camera id=\"b\" name=\"Yard\" host=\"127.0.0.1\" onvif_port=\"9\" connect=\"0\" />\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] camera 0 first frame rendered", 60s)) << s.log();
    std::this_thread::sleep_for(3000ms);
    const Rgb green{67, 160, 71};
    const std::string before = shotPath(s, "sidebar-streaming-before.png");
    ASSERT_TRUE(s.screenshot(before));
    EXPECT_EQ(countColour(before, 0, 45, 180, 100, green), 0) << "the icon follows at the next rebuild";

    ASSERT_TRUE(s.xdotool("mousemove --sync " + std::to_string(TREE_X) + " " + std::to_string(TREE_EMPTY_Y_WITH_PTZ) +
                          " click 3"));
    ASSERT_TRUE(pickMenuItem(s, 1));
    ASSERT_TRUE(answerPrompt(s, "New Folder", "Indoor"));
    ASSERT_TRUE(eventually([&] { return savedFolders(s.config()) == "Indoor;"; })) << s.config();
    std::this_thread::sleep_for(1000ms);
    const std::string after = shotPath(s, "sidebar-streaming.png");
    ASSERT_TRUE(s.screenshot(after));
    EXPECT_GE(countColour(after, 0, 45, 180, 100, green), 10) << "streaming mark on the icon";
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit(60s)) << s.log();
}

namespace {
// The first tree item's screen rectangle, from the geometry line Ctrl+E writes.
bool firstTreeItem(const std::string& log, int& x, int& y, int& w, int& h) {
    static const std::regex where(R"(layout geometry: .* tree item (-?\d+),(-?\d+) (\d+)x(\d+))");
    std::smatch m;
    bool found = false;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), where); it != std::sregex_iterator(); ++it) {
        m = *it;
        x = std::stoi(m[1]), y = std::stoi(m[2]), w = std::stoi(m[3]), h = std::stoi(m[4]);
        found = true;
    }
    return found;
}

// A press, a walk in steps with the button down, a release.
bool dragAlong(GuiSession& s, int fx, int fy, int tx, int ty) {
    std::string walk = "mousemove --sync " + std::to_string(fx) + " " + std::to_string(fy) + " sleep 0.2 mousedown 1 sleep 0.2";
    for (int i = 1; i <= 8; ++i)
        walk += " mousemove --sync " + std::to_string(fx + (tx - fx) * i / 8) + " " + std::to_string(fy + (ty - fy) * i / 8) +
                " sleep 0.1";
    return s.xdotool(walk + " sleep 0.2 mouseup 1");
}
}  // namespace

// A camera dropped on its own item stays where it was; a drop on another
// camera's upper half puts it before that camera. The order is read from the
// saved file after the second drop, which saves either way.
TEST(GuiSidebar, ACameraDroppedOnItsOwnItemKeepsItsPlace) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig(std::string(WINDOW) + "device_order=\"a,b,c\"",
                  "  <Camera id=\"a\" name=\"Front Door\" host=\"127.0.0.1\" onvif_port=\"9\" connect=\"0\" />\n"
                  "  <Camera id=\"b\" name=\"Yard\" host=\"127.0.0.1\" onvif_port=\"9\" connect=\"0\" />\n"
                  "  <Camera id=\"c\" name=\"Garage\" host=\"127.0.0.1\" onvif_port=\"9\" connect=\"0\" />\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));  // the splash goes
    ASSERT_TRUE(s.key("ctrl+e"));  // writes where the tree's first item is
    ASSERT_TRUE(s.waitForLog("[gui] layout geometry:", std::chrono::seconds(10))) << s.log();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(firstTreeItem(s.log(), x, y, w, h)) << s.log();
    ASSERT_GT(h, 4);

    // Front Door (row 1) along its own row.
    const int row1 = y + h / 2;
    ASSERT_TRUE(dragAlong(s, x + 8, row1, x + 8 + std::min(std::max(w - 16, 20), 60), row1));
    ASSERT_TRUE(s.waitForLog("[gui] drop: camera=0 ", std::chrono::seconds(10))) << s.log();
    EXPECT_NE(s.log().find("[gui] drop inputs: shown=1 screen="), std::string::npos) << s.log();
    EXPECT_NE(s.log().find(" kind=0 cam=-1 "), std::string::npos) << "no place in the tree is the target\n" << s.log();

    // Garage (row 3) onto the upper half of Yard (row 2).
    ASSERT_TRUE(dragAlong(s, x + 8, y + 2 * h + h / 2, x + 20, y + h + h / 4));
    EXPECT_TRUE(eventually([&] { return attributeOf(s.config(), "Settings", "device_order") == "a,c,b"; }))
        << attributeOf(s.config(), "Settings", "device_order") << "\n" << s.log();

    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
}
