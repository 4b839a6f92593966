// End to end in a real window: a layout made in the layouts list, edited on
// the grid (drag-select, merge, split, region stream, clear), filled by
// dragging cameras from the tree and between regions, then renamed and
// deleted. After each step the saved <Layout> element is checked. A camera
// deleted while a layout shows it leaves a working empty region.
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/gui_session.h"
#include "tests/support/eventually.h"

namespace {
using namespace std::chrono_literals;

#define REQUIRE_DISPLAY(session) \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"

const char* const CAM_A = "11111111-1111-4111-8111-111111111111";

std::string cameras(int onvifPort) {
    return std::string("  <Camera id=\"") + CAM_A + "\" name=\"Front Door\" host=\"127.0.0.1\" onvif_port=\"" +
           std::to_string(onvifPort) +
           "\" rtsp_port=\"9\" username=\"admin\" password=\"secret\" connect=\"1\" />\n"
           "  <Camera id=\"22222222-2222-4222-8222-222222222222\" name=\"Yard\" host=\"127.0.0.1\" onvif_port=\"9\" "
           "username=\"admin\" password=\"x\" connect=\"0\" />\n";
}

// The saved layout's regions as "x,y wxh camera stream" lines, in file order.
std::vector<std::string> savedCells(const std::string& config) {
    std::vector<std::string> out;
    const size_t from = config.find("<Layout ");
    if (from == std::string::npos) return out;
    const size_t to = config.find("</Layout>", from);
    const std::string body = config.substr(from, to - from);
    static const std::regex cell("<Cell([^>]*)/>");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), cell); it != std::sregex_iterator(); ++it) {
        const std::string tag = "<Cell" + (*it)[1].str() + ">";
        const std::string cam = attributeOf(tag, "Cell", "camera");
        const std::string stream = attributeOf(tag, "Cell", "stream");
        out.push_back(attributeOf(tag, "Cell", "x") + "," + attributeOf(tag, "Cell", "y") + " " +
                      attributeOf(tag, "Cell", "w") + "x" + attributeOf(tag, "Cell", "h") + " " +
                      (cam == CAM_A ? "A" : cam.empty() ? "-" : "B") + " " + (stream.empty() ? "-" : stream));
    }
    return out;
}

struct Geometry {
    int gridX = 0, gridY = 0;
    int listX = 0, listY = 0;
    int itemX = 0, itemY = 0, itemW = 0, itemH = 0;
    double originX = 0, originY = 0, cellW = 0, cellH = 0;
};

bool readGeometry(const std::string& log, Geometry& g) {
    static const std::regex where(
        R"(layout geometry: grid (-?\d+),(-?\d+) list (-?\d+),(-?\d+) \d+x\d+ tree item (-?\d+),(-?\d+) (\d+)x(\d+))");
    static const std::regex cells(R"(relayout: n=\d+ cols=2 rows=2 area=\d+x\d+ cell=(\d+)x(\d+) at (\d+),(\d+))");
    std::smatch m;
    bool found = false;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), where); it != std::sregex_iterator(); ++it) {
        m = *it;
        g.gridX = std::stoi(m[1]), g.gridY = std::stoi(m[2]), g.listX = std::stoi(m[3]), g.listY = std::stoi(m[4]);
        g.itemX = std::stoi(m[5]), g.itemY = std::stoi(m[6]), g.itemW = std::stoi(m[7]), g.itemH = std::stoi(m[8]);
        found = true;
    }
    for (auto it = std::sregex_iterator(log.begin(), log.end(), cells); it != std::sregex_iterator(); ++it) {
        m = *it;
        g.cellW = std::stod(m[1]), g.cellH = std::stod(m[2]), g.originX = std::stod(m[3]), g.originY = std::stod(m[4]);
    }
    return found;
}

class LayoutSession {
public:
    GuiSession s;
    Geometry g;

    std::string at(int column, int row) const {
        const int x = g.gridX + static_cast<int>(g.originX + column * (g.cellW + 1) + g.cellW / 2);
        const int y = g.gridY + static_cast<int>(g.originY + row * (g.cellH + 1) + g.cellH / 2);
        return std::to_string(x) + " " + std::to_string(y);
    }
    // Pointer moves go without xdotool's --sync: it waits some 15 s for a move that does not
    // happen when the pointer is already there (a second menu on the same cell). The X server
    // handles a move and the press after it in order anyway.
    // A press, a walk in steps and a release: the program's own drags see motion with the button down.
    bool drag(const std::string& from, const std::string& to) {
        const int fx = std::stoi(from), fy = std::stoi(from.substr(from.find(' ') + 1));
        const int tx = std::stoi(to), ty = std::stoi(to.substr(to.find(' ') + 1));
        std::string walk = "mousemove " + from + " sleep 0.2 mousedown 1 sleep 0.2";
        for (int i = 1; i <= 8; ++i)
            walk += " mousemove " + std::to_string(fx + (tx - fx) * i / 8) + " " +
                    std::to_string(fy + (ty - fy) * i / 8) + " sleep 0.1";
        return s.xdotool(walk + " sleep 0.2 mouseup 1");
    }
    // Over the snapshot button of the cell's hover strip (top right of the video).
    std::string stripOf(int column, int row) const {
        const int left = g.gridX + static_cast<int>(g.originX + column * (g.cellW + 1));
        const int top = g.gridY + static_cast<int>(g.originY + row * (g.cellH + 1));
        return std::to_string(left + static_cast<int>(g.cellW) - 84) + " " + std::to_string(top + 21);
    }
    // The pointer enters the video (the strip shows), moves onto the strip and right-clicks it, then keys.
    bool stripMenu(int column, int row, const std::string& keys) {
        return s.xdotool("mousemove " + at(column, row) + " sleep 0.4 mousemove " + stripOf(column, row) +
                         " sleep 0.4 click 3 sleep 0.8 key --delay 150 " + keys);
    }
    // ImageMagick's command that turns a screen rectangle of a PNG white where it is near this
    // grey (the empty-view text's colour) and black elsewhere; the caller adds what to read.
    static std::string greyMask(const std::string& png, int x, int y, int w, int h, int grey) {
        const std::string g = std::to_string(grey);
        const std::string colour = "rgb(" + g + "," + g + "," + g + ")";
        return "convert '" + png + "' -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
               std::to_string(x) + "+" + std::to_string(y) + " +repage -fuzz 5% -fill black +opaque '" + colour +
               "' -fill white -opaque '" + colour + "'";
    }
    // How many pixels of a screen rectangle are near this grey.
    static int greyPixels(const std::string& png, int x, int y, int w, int h, int grey) {
        const std::string cmd =
            greyMask(png, x, y, w, h, grey) + " -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null";
        int n = -1;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            if (std::fscanf(p, "%d", &n) != 1) n = -1;
            pclose(p);
        }
        return n;
    }
    // The heights of the lines of text in this grey inside a screen rectangle, top to bottom
    // (runs of pixel rows holding at least one pixel of it).
    static std::vector<int> textLineHeights(const std::string& png, int x, int y, int w, int h, int grey) {
        const std::string cmd = greyMask(png, x, y, w, h, grey) + " -colorspace gray -depth 16 -scale '1x" +
                                std::to_string(h) + "!' txt:- 2>/dev/null";
        std::vector<int> lines;
        bool inLine = false;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char row[256];
            while (std::fgets(row, sizeof row, p)) {
                int column = 0, rowIndex = 0, value = 0;
                if (std::sscanf(row, "%d,%d: (%d", &column, &rowIndex, &value) != 3) continue;  // the header
                if (value > 0 && !inLine) lines.push_back(0);
                if (value > 0) ++lines.back();
                inLine = value > 0;
            }
            pclose(p);
        }
        return lines;
    }
    // A right-click that opens a menu, then keys inside it.
    bool menu(const std::string& where, const std::string& keys) {
        return s.xdotool("mousemove " + where + " sleep 0.2 click 3 sleep 0.8 key --delay 150 " + keys);
    }
    // Types into the focused field of a dialog (all its text replaced), then Return.
    bool typeInto(const std::string& title, const std::string& text) {
        return s.xdotool("search --sync --name '^" + title + "$' windowfocus --sync key ctrl+a type --delay 50 '" +
                         text + "'") &&
               s.xdotool("key Return");
    }
    bool waitForCells(const std::vector<std::string>& want, std::chrono::milliseconds timeout = 10s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (savedCells(s.config()) == want) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    std::string cellsText() const {
        std::string out;
        for (const std::string& c : savedCells(s.config())) out += "[" + c + "] ";
        return out;
    }
    void shot(const std::string& name) {
        const char* keep = std::getenv("HV_GUI_SHOT_DIR");  // keeps the screenshots for a human to look at
        s.screenshot((keep && *keep ? std::string(keep) : s.dataDir()) + "/" + name + ".png");
    }
};
}  // namespace

TEST(LayoutEditGui, MakeEditFillRenameAndDeleteALayout) {
    LayoutSession t;
    GuiSession& s = t.s;
    REQUIRE_DISPLAY(s);
    ChildProcess camera;
    const int onvifPort = camera.startAndWaitReady({systemPython(), simScript("onvif_camera.py")});
    ASSERT_GT(onvifPort, 0);
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1200\" window_h=\"760\" open_tabs=\"all\"",
                  cameras(onvifPort));
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
    ASSERT_TRUE(s.waitForLog("[core] camera 0: got 3 profiles", 60s)) << s.log();
    std::this_thread::sleep_for(3000ms);  // the splash covers the middle at first

    // Edit mode needs a layout tab.
    ASSERT_TRUE(s.key("ctrl+e"));
    ASSERT_TRUE(s.waitForLog("[gui] layout geometry:", 10s)) << s.log();
    ASSERT_TRUE(readGeometry(s.log(), t.g));
    EXPECT_EQ(s.log().find("layout edit mode ON"), std::string::npos);

    // New Layout from the list's menu (on the All Cameras entry): "Wall", 2 x 2.
    const std::string listEntry0 = std::to_string(t.g.listX + 40) + " " + std::to_string(t.g.listY + 10);
    ASSERT_TRUE(t.menu(listEntry0, "Down Return"));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(t.typeInto("New Layout", "Wall"));
    ASSERT_TRUE(s.waitForLog("[gui] new layout ", 10s)) << s.log();
    ASSERT_TRUE(s.waitForLog("cols=2 rows=2", 10s)) << s.log();
    std::string config = s.config();
    const std::string id = attributeOf(config, "Layout", "id");
    EXPECT_EQ(attributeOf(config, "Layout", "name"), "Wall");
    EXPECT_EQ(attributeOf(config, "Layout", "rows"), "2");
    EXPECT_EQ(attributeOf(config, "Layout", "cols"), "2");
    EXPECT_EQ(id.size(), 36u);
    for (int i = 0; i < 50 && attributeOf(s.config(), "Settings", "active_tab") != id; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(attributeOf(s.config(), "Settings", "active_tab"), id) << "the new layout's tab is open";

    // The empty layout says how to fill it, in the middle of the grid.
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(readGeometry(s.log(), t.g));
    t.shot("empty-layout");
    const std::string empty = s.dataDir() + "/empty-layout.png";
    ASSERT_TRUE(s.screenshot(empty));
    const int midX = t.g.gridX + static_cast<int>(t.g.originX + t.g.cellW), midY = t.g.gridY + static_cast<int>(t.g.originY + t.g.cellH);
    EXPECT_GE(LayoutSession::greyPixels(empty, midX - 150, midY - 20, 300, 40, 136), 40) << "the empty-layout hint";
    // Both of its lines show whole: the second (with its descenders) as tall as the first.
    const std::vector<int> lines = LayoutSession::textLineHeights(empty, midX - 400, midY - 60, 800, 120, 136);
    ASSERT_EQ(lines.size(), 2u) << "the hint's lines";
    EXPECT_GE(lines[1], lines[0]) << "the second line is cut short";

    // Edit mode on: stored with the layout.
    ASSERT_TRUE(s.key("ctrl+e"));
    ASSERT_TRUE(s.waitForLog("[gui] layout edit mode ON", 10s)) << s.log();
    ASSERT_TRUE(readGeometry(s.log(), t.g));
    for (int i = 0; i < 50 && attributeOf(s.config(), "Layout", "edit") != "1"; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(attributeOf(s.config(), "Layout", "edit"), "1");

    // Camera A from the tree onto (0, 0).
    const std::string itemA = std::to_string(t.g.itemX + 40) + " " + std::to_string(t.g.itemY + t.g.itemH / 2);
    ASSERT_TRUE(t.drag(itemA, t.at(0, 0)));
    EXPECT_TRUE(t.waitForCells({"0,0 1x1 A -"})) << t.cellsText() << s.log();

    // Camera B from the tree onto (1, 0); Ctrl+click both: the merge is refused, nothing changes.
    const std::string itemB = std::to_string(t.g.itemX + 40) + " " + std::to_string(t.g.itemY + t.g.itemH * 3 / 2);
    ASSERT_TRUE(t.drag(itemB, t.at(1, 0)));
    EXPECT_TRUE(t.waitForCells({"0,0 1x1 A -", "1,0 1x1 B -"})) << t.cellsText() << s.log();
    for (const std::string& where : {t.at(0, 0), t.at(1, 0)})
        ASSERT_TRUE(s.xdotool("mousemove " + where + " sleep 0.2 keydown ctrl click 1 keyup ctrl sleep 0.3"));
    ASSERT_TRUE(t.menu(t.at(1, 0), "Down Down Down Return"));
    ASSERT_TRUE(s.waitForLog("[gui] merge refused", 10s)) << s.log();
    t.shot("refused");  // the refusal stands in the status bar's left-hand field
    EXPECT_EQ(savedCells(s.config()), (std::vector<std::string>{"0,0 1x1 A -", "1,0 1x1 B -"}));
    // Clear Cell on B: its region stays, empty.
    ASSERT_TRUE(t.menu(t.at(1, 0), "Down Return"));
    EXPECT_TRUE(t.waitForCells({"0,0 1x1 A -", "1,0 1x1 - -"})) << t.cellsText() << s.log();

    // Drag-select (1, 0) to (1, 1), merge from the menu.
    ASSERT_TRUE(t.drag(t.at(1, 0), t.at(1, 1)));
    ASSERT_TRUE(s.waitForLog("[gui] layout selection: 2 cells", 10s)) << s.log();
    ASSERT_TRUE(t.menu(t.at(1, 1), "Down Return"));
    EXPECT_TRUE(t.waitForCells({"0,0 1x1 A -", "1,0 1x2 - -"})) << t.cellsText() << s.log();
    t.shot("merged");
    // One placeholder covers both rows now: the gap between them is painted too.
    const std::string merged = s.dataDir() + "/merged.png";
    ASSERT_TRUE(s.screenshot(merged));
    const int gapY = t.g.gridY + static_cast<int>(t.g.originY + t.g.cellH) + 1;
    const Rgb gap = GuiSession::pixel(merged, std::stoi(t.at(1, 0)) + 40, gapY);  // beside the centre mark
    EXPECT_TRUE(std::abs(gap.r - 27) <= 6 && std::abs(gap.g - 27) <= 6 && std::abs(gap.b - 27) <= 6)
        << "gap " << gap.r << "," << gap.g << "," << gap.b;

    // Split the merged region again.
    ASSERT_TRUE(t.menu(t.at(1, 0), "Down Down Return"));
    EXPECT_TRUE(t.waitForCells({"0,0 1x1 A -", "1,0 1x1 - -"})) << t.cellsText() << s.log();

    // A from its region onto the uncovered (1, 1): moved, (0, 0) left empty.
    ASSERT_TRUE(t.drag(t.at(0, 0), t.at(1, 1)));
    EXPECT_TRUE(t.waitForCells({"0,0 1x1 - -", "1,0 1x1 - -", "1,1 1x1 A -"})) << t.cellsText() << s.log();

    // Cell Stream > the second profile (SubStream) for A's region, from the cell's hover strip:
    // the region's stream changes, not the camera's own grid preference.
    const std::string gridProfile = attributeOf(s.config(), "Camera", "grid_profile");
    ASSERT_TRUE(t.stripMenu(1, 1, "Down Down Right Down Down Return"));
    EXPECT_TRUE(t.waitForCells({"0,0 1x1 - -", "1,0 1x1 - -", "1,1 1x1 A 1"})) << t.cellsText() << s.log();
    EXPECT_EQ(attributeOf(s.config(), "Camera", "grid_profile"), gridProfile);
    t.shot("filled");

    // Clear Cell, the strip menu's first item: A leaves the layout, the region stays.
    ASSERT_TRUE(t.stripMenu(1, 1, "Down Return"));
    EXPECT_TRUE(t.waitForCells({"0,0 1x1 - -", "1,0 1x1 - -", "1,1 1x1 - -"})) << t.cellsText() << s.log();
    EXPECT_EQ(attributeOf(s.config(), "Camera", "grid_profile"), gridProfile);

    // Camera A dropped on the lower half of camera B in the tree: A follows B in the device order.
    const std::string belowB = std::to_string(t.g.itemX + 60) + " " + std::to_string(t.g.itemY + t.g.itemH * 7 / 4);
    ASSERT_TRUE(t.drag(itemA, belowB));
    ASSERT_TRUE(s.waitForLog("tree target kind=3", 10s)) << s.log();
    const std::string orderBA = std::string("22222222-2222-4222-8222-222222222222,") + CAM_A;
    for (int i = 0; i < 50 && attributeOf(s.config(), "Settings", "device_order") != orderBA; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(attributeOf(s.config(), "Settings", "device_order"), orderBA);

    // Rename from the list (entry 1), then delete it.
    const std::string listEntry1 = std::to_string(t.g.listX + 40) + " " + std::to_string(t.g.listY + 10 + 24);
    ASSERT_TRUE(t.menu(listEntry1, "Down Down Return"));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(t.typeInto("Rename Layout", "North Wall"));
    for (int i = 0; i < 100 && attributeOf(s.config(), "Layout", "name") != "North Wall"; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(attributeOf(s.config(), "Layout", "name"), "North Wall") << s.log();

    ASSERT_TRUE(t.menu(listEntry1, "Down Down Down Return"));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(s.xdotool("search --sync --name '^Delete Layout$' windowfocus --sync key alt+y"));
    ASSERT_TRUE(s.waitForLog("[gui] layout " + id + " deleted", 10s)) << s.log();
    for (int i = 0; i < 50 && s.config().find("<Layout ") != std::string::npos; ++i) std::this_thread::sleep_for(100ms);
    config = s.config();
    EXPECT_EQ(config.find("<Layout "), std::string::npos) << config;
    EXPECT_EQ(attributeOf(config, "Settings", "open_tabs"), "all");

    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit(60s)) << s.log();
}

// A camera deleted while a layout shows it leaves its region empty, and the
// region is an empty region like any other at once: the placeholder covers it
// and its menu acts on it. Deleted in edit mode, and out of it (edit mode is
// entered afterwards, with no tab change between).
TEST(LayoutEditGui, ADeletedCamerasRegionGetsItsPlaceholderAtOnce) {
    const char* const layoutLines =
        "  <Layout id=\"L\" name=\"Wall\" rows=\"2\" cols=\"2\" edit=\"0\">\n"
        "    <Cell x=\"0\" y=\"0\" w=\"2\" h=\"1\" camera=\"11111111-1111-4111-8111-111111111111\" />\n"
        "  </Layout>\n";
    for (const bool editingAtDelete : {true, false}) {
        SCOPED_TRACE(editingAtDelete ? "deleted in edit mode" : "deleted out of edit mode");
        LayoutSession t;
        GuiSession& s = t.s;
        REQUIRE_DISPLAY(s);
        s.writeConfig(
            "window_x=\"0\" window_y=\"0\" window_w=\"1200\" window_h=\"760\" open_tabs=\"L\" active_tab=\"L\"",
            cameras(9) + layoutLines);
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
        std::this_thread::sleep_for(3000ms);  // the splash covers the middle at first
        ASSERT_TRUE(s.key("ctrl+e"));
        ASSERT_TRUE(s.waitForLog("[gui] layout edit mode ON", 10s)) << s.log();
        ASSERT_TRUE(readGeometry(s.log(), t.g)) << s.log();
        if (!editingAtDelete) {
            ASSERT_TRUE(s.key("ctrl+e"));
            ASSERT_TRUE(s.waitForLog("[gui] layout edit mode OFF", 10s)) << s.log();
        }

        // Camera A chosen in the tree, deleted with Del.
        ASSERT_TRUE(s.click(t.g.itemX + 40, t.g.itemY + t.g.itemH / 2));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(s.key("Delete"));
        ASSERT_TRUE(s.waitForWindow("Delete Camera")) << s.log();
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(s.keyTo("Delete Camera", "alt+y"));
        ASSERT_TRUE(s.waitForLog("[gui] camera 0 deleted", 20s)) << s.log();
        EXPECT_TRUE(t.waitForCells({"0,0 2x1 - -"})) << t.cellsText() << s.log();
        if (!editingAtDelete) {
            const size_t before = s.log().rfind("[gui] camera 0 deleted");
            ASSERT_TRUE(s.key("ctrl+e"));
            ASSERT_TRUE(eventually(
                [&] {
                    const size_t on = s.log().rfind("[gui] layout edit mode ON");
                    return on != std::string::npos && on > before;
                },
                10s))
                << s.log();
        }

        // The region shows the placeholder's grey (in its first grid cell, away from the "+" mark).
        const std::string shot = s.dataDir() + "/deleted.png";
        const std::string first = t.at(0, 0);
        const int x = std::stoi(first), y = std::stoi(first.substr(first.find(' ') + 1));
        const auto placeholderGrey = [x, y](const std::string& png) {
            const Rgb c = GuiSession::pixel(png, x, y);
            return std::abs(c.r - 27) <= 6 && std::abs(c.g - 27) <= 6 && std::abs(c.b - 27) <= 6;
        };
        EXPECT_TRUE(s.waitForScreen(shot, placeholderGrey, 10s)) << "the emptied region shows no placeholder";
        t.shot(editingAtDelete ? "deleted-in-edit-mode" : "deleted-out-of-edit-mode");

        // Its menu: the right-click selects the region, Split Region makes it two cells.
        ASSERT_TRUE(t.menu(t.at(0, 0), "Down Down Return"));
        EXPECT_TRUE(t.waitForCells({"0,0 1x1 - -"})) << t.cellsText() << s.log();

        ASSERT_TRUE(s.key("alt+F4"));
        ASSERT_TRUE(s.waitForExit(60s)) << s.log();
    }
}
