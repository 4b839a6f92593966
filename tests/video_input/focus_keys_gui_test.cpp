// End to end: Rename (F2) and Delete Camera (Del) in the real window act on
// what the focused control shows selected. A folder selected in the tree and a
// layout selected in the layouts list are renamed in the saved file; Del from
// a folder or from the layouts list asks nothing and deletes nothing.
#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/gui/gui_session.h"
#include "tests/support/eventually.h"

namespace {
using namespace std::chrono_literals;

constexpr const char* CAMERA_ID = "0000000a-0000-4000-8000-00000000000a";


struct Geometry {
    int listX = 0, listY = 0;
    int itemX = 0, itemY = 0, itemW = 0, itemH = 0;
};

// Where the layouts list and the tree's first item are, from the log line
// that Ctrl+E writes.
bool readGeometry(const std::string& log, Geometry& g) {
    static const std::regex where(
        R"(layout geometry: grid -?\d+,-?\d+ list (-?\d+),(-?\d+) \d+x\d+ tree item (-?\d+),(-?\d+) (\d+)x(\d+))");
    std::smatch m;
    if (!std::regex_search(log, m, where)) return false;
    g.listX = std::stoi(m[1]), g.listY = std::stoi(m[2]);
    g.itemX = std::stoi(m[3]), g.itemY = std::stoi(m[4]), g.itemW = std::stoi(m[5]), g.itemH = std::stoi(m[6]);
    return true;
}

std::string point(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// Del: whether the program asked to delete the camera (answered No).
bool deleteAsks(GuiSession& s) {
    if (!s.key("Delete") || !s.waitForWindow("Delete Camera", true, 3s)) return false;
    std::this_thread::sleep_for(300ms);
    s.keyTo("Delete Camera", "alt+n");
    s.waitForWindow("Delete Camera", false);
    return true;
}

// F2: whether the dialog with this title opened; the new name is typed and confirmed.
bool renameWithF2(GuiSession& s, const std::string& title, const std::string& name) {
    if (!s.key("F2") || !s.waitForWindow(title)) return false;
    std::this_thread::sleep_for(300ms);
    return s.keyTo(title, "ctrl+a") && s.typeTo(title, name) && s.keyTo(title, "Return");
}
}  // namespace

TEST(FocusKeysGui, RenameAndDeleteFollowTheFocusedControl) {
    GuiSession s;
    if (!s.displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests";
    // One folder holding the only camera (so the folder is the tree's first item), one layout.
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1200\" window_h=\"760\" open_tabs=\"all\"",
                  std::string("  <Camera id=\"") + CAMERA_ID +
                      "\" name=\"Yard cam\" host=\"127.0.0.1\" onvif_port=\"9\" username=\"a\" password=\"b\" "
                      "connect=\"0\" folder=\"f1\" />\n"
                      "  <Folder id=\"f1\" name=\"Outside\" />\n"
                      "  <Layout id=\"L1\" name=\"Lobby\" rows=\"1\" cols=\"1\">\n"
                      "    <Cell x=\"0\" y=\"0\" w=\"1\" h=\"1\" />\n"
                      "  </Layout>\n");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
    std::this_thread::sleep_for(3000ms);  // the splash covers the middle at first
    ASSERT_TRUE(s.key("ctrl+e"));
    ASSERT_TRUE(s.waitForLog("[gui] layout geometry:", 10s)) << s.log();
    Geometry g;
    ASSERT_TRUE(readGeometry(s.log(), g)) << s.log();
    const std::string folderItem = point(g.itemX + g.itemW / 2, g.itemY + g.itemH / 2);
    const std::string cameraItem = point(g.itemX + g.itemW / 2, g.itemY + g.itemH + g.itemH / 2);
    const std::string firstListEntry = point(g.listX + 40, g.listY + 10);

    // The camera is selected from its tree item, then the folder above it.
    ASSERT_TRUE(s.xdotool("mousemove --sync " + cameraItem + " sleep 0.2 click 1 sleep 0.5"));
    ASSERT_TRUE(s.xdotool("mousemove --sync " + folderItem + " sleep 0.2 click 1 sleep 0.5"));

    // Del with the folder selected in the focused tree: no question, nothing deleted.
    EXPECT_FALSE(deleteAsks(s)) << "Del asked to delete the camera from a folder";

    // F2 with the folder selected renames the folder; the save keeps the camera.
    ASSERT_TRUE(renameWithF2(s, "Rename Folder", "Garden")) << s.log();
    ASSERT_TRUE(eventually([&] { return attributeOf(s.config(), "Folder", "name") == "Garden"; }, 20s)) << s.config();
    EXPECT_EQ(attributeOf(s.config(), "Camera", "id"), CAMERA_ID);
    EXPECT_EQ(attributeOf(s.config(), "Camera", "name"), "Yard cam");

    // The layouts list: All Cameras, then Down to the layout. Del asks nothing; F2 renames the layout.
    ASSERT_TRUE(s.xdotool("mousemove --sync " + firstListEntry + " sleep 0.2 click 1 sleep 0.5"));
    ASSERT_TRUE(s.key("Down"));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(deleteAsks(s)) << "Del asked to delete the camera from the layouts list";
    ASSERT_TRUE(renameWithF2(s, "Rename Layout", "Hall")) << s.log();
    ASSERT_TRUE(eventually([&] { return attributeOf(s.config(), "Layout", "name") == "Hall"; }, 20s)) << s.config();
    EXPECT_EQ(attributeOf(s.config(), "Layout", "id"), "L1");
    EXPECT_EQ(attributeOf(s.config(), "Camera", "name"), "Yard cam");

    // From the camera's own tree item Del still asks, and No keeps it.
    ASSERT_TRUE(s.xdotool("mousemove --sync " + cameraItem + " sleep 0.2 click 1 sleep 0.5"));
    EXPECT_TRUE(deleteAsks(s)) << s.log();

    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit(60s)) << s.log();
    EXPECT_EQ(attributeOf(s.config(), "Camera", "id"), CAMERA_ID) << s.config();
    EXPECT_EQ(attributeOf(s.config(), "Folder", "name"), "Garden");
    EXPECT_EQ(attributeOf(s.config(), "Layout", "name"), "Hall");
}
