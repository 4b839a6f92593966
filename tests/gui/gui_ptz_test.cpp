// The PTZ panel in the real window, held with the real mouse, against the
// simulated ONVIF PTZ service and the simulated Dahua camera. A hold is
// judged by what the camera did: a nudge, timed moves, a stop no earlier than
// 400 ms after the press, and the camera's own position standing still after
// each way a hold can end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/connection/http_client.h"
#include "tests/connection/sim_camera.h"
#include "tests/control/control_fixture.h"
#include "tests/gui/gui_session.h"
#include "tests/support/clip_cameras.h"
#include "tests/support/eventually.h"

namespace {
using namespace std::chrono_literals;
using nlohmann::json;

#define REQUIRE_DISPLAY(session) \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"

struct Box {
    int x = -1, y = -1, w = 0, h = 0;
    bool enabled = false;
    bool found() const { return x >= 0; }
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
};

// The controls of the last geometry line of the log.
std::map<std::string, Box> panelControls(const std::string& log) {
    std::map<std::string, Box> out;
    const std::string tag = "[gui] ptz geometry:";
    const size_t at = log.rfind(tag);
    if (at == std::string::npos) return out;
    std::istringstream in(log.substr(at + tag.size(), log.find('\n', at) - at - tag.size()));
    std::string item;
    while (in >> item) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        Box b;
        std::string rest = item.substr(eq + 1);
        b.enabled = rest.find(",off") == std::string::npos;
        if (std::sscanf(rest.c_str(), "%d,%d,%d,%d", &b.x, &b.y, &b.w, &b.h) == 4) out[item.substr(0, eq)] = b;
    }
    return out;
}


json onvifState(const SimCamera& cam) {
    HttpResponse r = httpPost("http://" + cam.authority() + "/_state", "application/json", "");
    return r.ok() ? json::parse(r.body, nullptr, false) : json();
}

std::vector<json> ptzCalls(const SimCamera& cam) {
    json s = onvifState(cam);
    std::vector<json> out;
    if (s.is_object() && s.contains("ptz_log"))
        for (auto& e : s["ptz_log"]) out.push_back(e);
    return out;
}

// Whether the camera was sent to a preset (to this token, or to any when empty).
bool wentToPreset(const SimCamera& cam, const std::string& token = "") {
    for (const json& e : ptzCalls(cam))
        if (e.value("op", "") == "GotoPreset" && (token.empty() || e.value("preset", "") == token)) return true;
    return false;
}

bool hasOp(const std::vector<json>& calls, const std::string& op) {
    return std::any_of(calls.begin(), calls.end(), [&](const json& e) { return e.value("op", "") == op; });
}

// The camera's position stands still (no move running, same position twice).
bool onvifStill(const SimCamera& cam) {
    const json a = onvifState(cam);
    std::this_thread::sleep_for(300ms);
    const json b = onvifState(cam);
    return a.is_object() && b.is_object() && !b.value("ptz_moving", true) && a["ptz_position"] == b["ptz_position"];
}

std::string unescapeXml(std::string s) {
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                                            {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, std::strlen(from), to);
    }
    return s;
}

std::string ptzCamera(int i, int onvifPort, int rtspPort, const std::string& extra = "") {
    return "  <Camera id=\"0000000" + std::to_string(i) + "-0000-4000-8000-00000000000" + std::to_string(i) +
           "\" name=\"Cam " + std::to_string(i) + "\" host=\"127.0.0.1\" onvif_port=\"" + std::to_string(onvifPort) +
           "\" rtsp_port=\"" + std::to_string(rtspPort) + "\" username=\"admin\" password=\"secret\" connect=\"1\" " +
           extra + "/>\n";
}

class PtzWindow {
public:
    explicit PtzWindow(GuiSession& session) : s(session) {}
    // Waits for a geometry line where the control shows and is enabled.
    Box control(const std::string& name, bool enabled = true) {
        Box b;
        eventually(
            [&] {
                auto all = panelControls(s.log());
                auto it = all.find(name);
                if (it == all.end() || it->second.enabled != enabled) return false;
                b = it->second;
                return true;
            },
            30s);
        return b;
    }
    bool press(const Box& b) {
        return s.xdotool("mousemove --sync " + std::to_string(b.cx()) + " " + std::to_string(b.cy()) + " mousedown 1");
    }
    bool release() { return s.xdotool("mouseup 1"); }
    bool click(int x, int y) {
        return s.xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

private:
    GuiSession& s;
};

struct Rig {
    GuiSession s;
    ChildProcess rtsp;
    int rtspPort = 0;
    std::string uri;
    bool startRtsp() {
        const std::string clip = s.dataDir() + "/c.h264";
        if (!makeColourClip(clip, "0x808080")) return false;
        rtspPort = rtsp.startAndWaitReady({systemPython(), simScript("rtsp_server.py"), "--mount", "/c=" + clip});
        uri = "rtsp://192.168.1.10:" + std::to_string(rtspPort) + "/c";
        return rtspPort > 0;
    }
    bool startProgram(const std::string& cameras) {
        s.addEnv("HV_GUI_GEOMETRY_LOG=1");
        s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1200\" window_h=\"900\" open_tabs=\"all\"", cameras);
        return s.start() && s.waitForLog("[gui] OnInit: done");
    }
};

// Each test starts with the grey clip served over RTSP and one simulated ONVIF
// camera streaming it; the program itself starts in the test, after the
// camera's state is set.
class GuiPtz : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY(s);
        ASSERT_TRUE(rig.startRtsp());
        camera.emplace(std::vector<std::string>{"--stream-uri", rig.uri});
        ASSERT_TRUE(camera->ready());
    }
    // Closes the main window and waits for the program to end.
    void quit() {
        ASSERT_TRUE(s.key("alt+F4"));
        ASSERT_TRUE(s.waitForExit(60s)) << s.log();
    }
    Rig rig;
    GuiSession& s = rig.s;
    std::optional<SimCamera> camera;
};

class GuiPtzTheme : public GuiPtz, public ::testing::WithParamInterface<bool> {};
}  // namespace

// Each way a hold ends, against the ONVIF camera's own motion.
TEST_F(GuiPtz, OnvifHoldsEndWithAStopHoweverTheyEnd) {
    SimCamera& cam = *camera;
    ASSERT_TRUE(rig.startProgram(ptzCamera(0, cam.port(), rig.rtspPort)));
    ASSERT_TRUE(s.waitForLog("[ptz] camera 0:", 60s)) << s.log();
    PtzWindow w(s);
    const Box up = w.control("up"), right = w.control("right"), left = w.control("left");
    ASSERT_TRUE(up.found() && right.found() && left.found()) << s.log();

    // A short press: the nudge at once, and the stop 400 ms after the press.
    ASSERT_TRUE(cam.setState({{"ptz_log", json::array()}}));
    ASSERT_TRUE(w.press(up));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(w.release());
    ASSERT_TRUE(eventually([&] { return hasOp(ptzCalls(cam), "Stop"); }, 10s)) << s.log();
    {
        const auto calls = ptzCalls(cam);
        ASSERT_GE(calls.size(), 2u);
        EXPECT_NE(calls.front().value("op", ""), "Stop");
        EXPECT_EQ(calls.back().value("op", ""), "Stop");
    }
    // The release itself, or the next repeat tick finding the button up; the stop is due 400 ms
    // after the press whenever the release came (judged by what the program decided: on a busy
    // machine the nudge itself may reach the camera late, shortening the gap seen there).
    {
        const std::string log = s.log();
        const size_t at = log.find("[gui] ptz hold ended: button");
        ASSERT_NE(at, std::string::npos) << log;
        const size_t figures = log.find('(', at);
        ASSERT_NE(figures, std::string::npos) << log.substr(at, 120);
        long long held = -1, stopIn = -1;
        ASSERT_EQ(std::sscanf(log.c_str() + figures, "(held %lld ms, stop in %lld ms)", &held, &stopIn), 2)
            << log.substr(at, 120);
        EXPECT_GE(held, 100);
        EXPECT_EQ(stopIn, std::max(0LL, 400 - held)) << log.substr(at, 120);
    }
    EXPECT_TRUE(eventually([&] { return onvifStill(cam); }, 10s));

    // A long hold: repeated timed moves while held, then the stop.
    ASSERT_TRUE(cam.setState({{"ptz_log", json::array()}}));
    ASSERT_TRUE(w.press(right));
    std::this_thread::sleep_for(1200ms);
    const auto whileHeld = ptzCalls(cam);
    ASSERT_TRUE(w.release());
    EXPECT_GE(std::count_if(whileHeld.begin(), whileHeld.end(),
                            [](const json& e) { return e.value("op", "") == "ContinuousMove"; }),
              3)
        << json(whileHeld).dump();
    EXPECT_FALSE(hasOp(whileHeld, "Stop")) << json(whileHeld).dump();
    ASSERT_TRUE(eventually([&] { return hasOp(ptzCalls(cam), "Stop"); }, 10s));
    EXPECT_TRUE(eventually([&] { return onvifStill(cam); }, 10s));

    // Holds that end while the mouse button stays down: the pointer leaves the
    // button, the window loses the focus, the panel is hidden.
    // A second application's window to take the focus (it ends with the X server).
    ASSERT_TRUE(s.xdotool("exec " + systemPython() +
                          " -c \"import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk; "
                          "w = Gtk.Window(title='Other window'); w.move(1250, 50); w.show_all(); Gtk.main()\""));
    ASSERT_TRUE(s.waitForWindow("Other window"));
    struct Ending {
        const char* what;
        const char* reason;  // the reason the program logs; hiding the grab window may end it as a release
        std::function<bool()> end;
        std::function<void()> after;
    };
    const Ending endings[] = {
        {"pointer leaves", "pointer left the button", [&] { return s.xdotool("mousemove --sync 900 600"); }, [] {}},
        {"window loses the focus", "window inactive",
         [&] { return s.xdotool("windowfocus --sync " + s.windowNamed("Other window")); }, [] {}},
        {"panel hidden", nullptr, [&] { return s.key("F9"); }, [&] {
             s.key("F9");
             w.control("left");
         }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.what);
        ASSERT_TRUE(cam.setState({{"ptz_log", json::array()}}));
        const Box b = w.control("left");
        ASSERT_TRUE(w.press(b));
        ASSERT_TRUE(eventually([&] { return hasOp(ptzCalls(cam), "ContinuousMove"); }, 10s));
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(e.end());
        EXPECT_TRUE(eventually([&] { return hasOp(ptzCalls(cam), "Stop"); }, 10s)) << s.log();
        EXPECT_TRUE(eventually([&] { return onvifStill(cam); }, 10s));
        if (e.reason) {
            EXPECT_NE(s.log().find(std::string("[gui] ptz hold ended: ") + e.reason), std::string::npos) << s.log();
        }
        ASSERT_TRUE(w.release());
        e.after();
    }
    quit();
}

// Presets listed, saved under a name with & and <, gone to and removed; the
// focus and iris rows of a camera with both.
TEST_F(GuiPtz, PresetsAndImagingRowsOfAnOnvifCamera) {
    SimCamera& cam = *camera;
    ASSERT_TRUE(cam.setState({{"ptz_presets", json::array()}}));
    ASSERT_TRUE(rig.startProgram(ptzCamera(0, cam.port(), rig.rtspPort)));
    ASSERT_TRUE(s.waitForLog("[gui] camera 0: ptz ", 60s)) << s.log();
    PtzWindow w(s);
    const Box save = w.control("save");
    ASSERT_TRUE(save.found()) << s.log();
    // The focus and iris rows come with the imaging answer, which may lay the panel out after the PTZ rows.
    EXPECT_TRUE(eventually(
        [&] {
            const auto rows = panelControls(s.log());
            return rows.count("near") && rows.count("far") && rows.count("open") && rows.count("close");
        },
        30s))
        << s.log();

    const std::string name = "A&B <1>";
    ASSERT_TRUE(w.click(save.cx(), save.cy()));
    ASSERT_TRUE(s.waitForWindow("Save Preset"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(s.typeTo("Save Preset", name));
    ASSERT_TRUE(s.keyTo("Save Preset", "Return"));
    std::string token;
    ASSERT_TRUE(eventually(
        [&] {
            const json st = onvifState(cam);
            if (!st.is_object() || st["ptz_presets"].size() != 1) return false;
            token = st["ptz_presets"][0].value("token", "");
            return unescapeXml(st["ptz_presets"][0].value("name", "")) == name;
        },
        20s))
        << onvifState(cam).dump();
    ASSERT_TRUE(s.waitForLog("[gui] camera 0: ptz on flags=0x", 20s));
    ASSERT_TRUE(eventually([&] { return s.log().find("presets=1\n") != std::string::npos; }, 20s)) << s.log();

    const Box list = w.control("listBox");
    ASSERT_TRUE(w.click(list.x + 20, list.y + 10));
    const Box go = w.control("goto");
    ASSERT_TRUE(cam.setState({{"ptz_log", json::array()}}));
    ASSERT_TRUE(w.click(go.cx(), go.cy()));
    EXPECT_TRUE(eventually([&] { return wentToPreset(cam); }, 20s)) << onvifState(cam).dump();

    const Box del = w.control("delete");
    ASSERT_TRUE(w.click(list.x + 20, list.y + 10));
    ASSERT_TRUE(w.click(del.cx(), del.cy()));
    ASSERT_TRUE(s.waitForWindow("Delete Preset"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(s.keyTo("Delete Preset", "alt+y"));
    EXPECT_TRUE(eventually([&] { return onvifState(cam)["ptz_presets"].empty(); }, 20s)) << onvifState(cam).dump();
    EXPECT_FALSE(token.empty());

    quit();
}

// A preset saved below the list's visible rows is selected and scrolled into
// view: Go To right after Save goes to the new preset, and the selection shows
// inside the list.
TEST_F(GuiPtz, ASavedPresetIsSelectedAndShown) {
    SimCamera& cam = *camera;
    json old = json::array();
    for (int i = 1; i <= 6; ++i) old.push_back({{"token", "Old_" + std::to_string(i)}, {"name", "Old " + std::to_string(i)}});
    ASSERT_TRUE(cam.setState({{"ptz_presets", old}}));
    ASSERT_TRUE(rig.startProgram(ptzCamera(0, cam.port(), rig.rtspPort)));
    ASSERT_TRUE(eventually([&] { return s.log().find("presets=6\n") != std::string::npos; }, 60s)) << s.log();
    PtzWindow w(s);
    const Box save = w.control("save");
    const Box list = w.control("listBox");
    ASSERT_TRUE(save.found() && list.found()) << s.log();
    const std::string before = s.dataDir() + "/presets-before.png";
    ASSERT_TRUE(s.screenshot(before));

    ASSERT_TRUE(w.click(save.cx(), save.cy()));
    ASSERT_TRUE(s.waitForWindow("Save Preset"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(s.typeTo("Save Preset", "Gate"));
    ASSERT_TRUE(s.keyTo("Save Preset", "Return"));
    ASSERT_TRUE(eventually([&] { return s.log().find("presets=7\n") != std::string::npos; }, 20s)) << s.log();
    std::this_thread::sleep_for(500ms);
    const char* keep = std::getenv("HV_GUI_SHOT_DIR");
    const std::string after = (keep && *keep ? std::string(keep) : s.dataDir()) + "/presets-saved.png";
    ASSERT_TRUE(s.screenshot(after));
    // The list's rows differ from before: the selected new row is in view.
    int changed = 0;
    for (int y = list.y + 2; y < list.y + list.h - 2; y += 3)
        if (GuiSession::pixel(after, list.x + 6, y).b != GuiSession::pixel(before, list.x + 6, y).b) ++changed;
    EXPECT_GT(changed, 0) << "the list shows the same rows as before the save";

    std::string token;
    const json state = onvifState(cam);
    if (state.is_object())
        for (const json& p : state["ptz_presets"])
            if (p.value("name", "") == "Gate") token = p.value("token", "");
    ASSERT_FALSE(token.empty()) << state.dump();
    ASSERT_TRUE(cam.setState({{"ptz_log", json::array()}}));
    const Box go = w.control("goto");
    ASSERT_TRUE(w.click(go.cx(), go.cy()));
    EXPECT_TRUE(eventually([&] { return wentToPreset(cam, token); }, 20s)) << onvifState(cam).dump();

    quit();
}

// The Dahua back end: a held button moves the camera, the release stops it;
// a camera without imaging shows no focus or iris row.
TEST_F(GuiPtz, DahuaHoldAndNoImagingRows) {
    SimCamera& cam = *camera;
    DahuaSim dahua;
    ASSERT_GT(dahua.port(), 0);
    ASSERT_TRUE(cam.setState({{"ptz_configured", false}, {"imaging_focus", false}, {"imaging_iris", nullptr}}));
    ASSERT_TRUE(rig.startProgram(ptzCamera(
        0, cam.port(), rig.rtspPort, "ptz_protocol=\"dahua\" web_port=\"" + std::to_string(dahua.port()) + "\" ")));
    ASSERT_TRUE(s.waitForLog("[ptz] camera 0: using Dahua RPC backend", 60s)) << s.log();
    PtzWindow w(s);
    const Box right = w.control("right");
    ASSERT_TRUE(right.found()) << s.log();
    const auto rows = panelControls(s.log());
    EXPECT_FALSE(rows.count("near") || rows.count("far") || rows.count("af") || rows.count("open") ||
                 rows.count("close"))
        << s.log();

    ASSERT_TRUE(w.press(right));
    std::this_thread::sleep_for(1000ms);
    EXPECT_FALSE(dahua.still());
    ASSERT_TRUE(w.release());
    EXPECT_TRUE(eventually([&] { return !dahua.calls("ptz.stop").empty() && dahua.still(); }, 10s))
        << dahua.log().dump();
    EXPECT_GE(dahua.calls("ptz.start").size(), 1u);

    quit();
}

// A Dahua camera that answers ONVIF on the same port, as real ones do, and
// refuses its own ptz.stop: a held button's release still leaves it still,
// through its ONVIF Stop even when its ONVIF preset list fails, and through a
// zero-velocity ONVIF move when it refuses the ONVIF Stop too.
struct RefusedStopRow {
    const char* name;
    const char* rule_op;  // the ONVIF operation the camera refuses
    const char* stopped_by;  // the program's line naming what stopped the camera
};
class GuiPtzRefusedStop : public GuiPtz, public ::testing::WithParamInterface<RefusedStopRow> {};

TEST_P(GuiPtzRefusedStop, ReleaseLeavesTheCameraStill) {
    const RefusedStopRow& row = GetParam();
    DahuaSim dahua({"--onvif", "--stream-uri", rig.uri});
    ASSERT_GT(dahua.port(), 0);
    ASSERT_TRUE(simControl(dahua.port(), "/_onvif/_control",
                           {{"rules", json::array({{{"op", row.rule_op}, {"mode", "fault500"}, {"count", -1}}})}})
                    .value("ok", false));
    ASSERT_TRUE(dahua.control({{"reject_stop", true}}));
    ASSERT_TRUE(rig.startProgram(ptzCamera(
        0, dahua.port(), rig.rtspPort, "ptz_protocol=\"dahua\" web_port=\"" + std::to_string(dahua.port()) + "\" ")));
    ASSERT_TRUE(s.waitForLog("[ptz] camera 0: using Dahua RPC backend", 60s)) << s.log();
    PtzWindow w(s);
    const Box right = w.control("right");
    ASSERT_TRUE(right.found()) << s.log();
    ASSERT_TRUE(w.press(right));
    std::this_thread::sleep_for(1000ms);
    EXPECT_FALSE(dahua.still());
    ASSERT_TRUE(w.release());
    EXPECT_TRUE(eventually([&] { return dahua.still(); }, 3s)) << dahua.state().dump() << s.log();
    EXPECT_TRUE(s.waitForLog("[gui] ptz hold ended: button up", 5s)) << s.log();
    EXPECT_TRUE(s.waitForLog(row.stopped_by, 5s)) << s.log();
    int refused = 0;
    for (auto& call : dahua.calls("ptz.stop")) refused += call.value("result", true) ? 0 : 1;
    EXPECT_GT(refused, 0) << dahua.log().dump();
    // It stays still: nothing is left recorded to move it again.
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(dahua.still()) << dahua.state().dump();
    quit();
}
INSTANTIATE_TEST_SUITE_P(
    DahuaStopRefused, GuiPtzRefusedStop,
    ::testing::Values(RefusedStopRow{"onvif_stop_refused", "Stop",
                                     "refused; the ONVIF Stop failed (SoapFault); a zero-velocity ONVIF move stopped"},
                      RefusedStopRow{"preset_list_fails", "GetPresets", "refused; the ONVIF Stop stopped the camera"}),
    [](const ::testing::TestParamInfo<RefusedStopRow>& info) { return std::string(info.param.name); });

// A page change that leaves the held camera out of view ends the hold: the
// camera that moved gets its stop at once, and the arrow still down steers
// nothing on the new page.
TEST_F(GuiPtz, PageChangeMidHoldStopsTheMovedCamera) {
    SimCamera& cam = *camera;
    SimCamera other({"--stream-uri", rig.uri});
    ASSERT_TRUE(other.ready());
    rig.s.addEnv("HV_GUI_GEOMETRY_LOG=1");
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1200\" window_h=\"900\" open_tabs=\"all\" "
                  "layout_columns=\"1\"",
                  ptzCamera(0, cam.port(), rig.rtspPort) + ptzCamera(1, other.port(), rig.rtspPort));
    ASSERT_TRUE(s.start() && s.waitForLog("[gui] OnInit: done"));
    ASSERT_TRUE(s.waitForLog("[gui] camera 0: ptz on", 60s)) << s.log();
    // One camera a page: camera 0's picture fills the grid (camera 1 connects when its page shows).
    ASSERT_TRUE(s.xdotool("mousemove --sync 700 450 click 1"));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(cam.setState({{"ptz_log", json::array()}}));
    ASSERT_TRUE(other.setState({{"ptz_log", json::array()}}));
    ASSERT_TRUE(s.xdotool("keydown Right"));
    std::this_thread::sleep_for(1200ms);
    ASSERT_FALSE(onvifStill(cam)) << "the held key moved nothing: " << s.log();
    const size_t mark = s.log().size();
    ASSERT_TRUE(s.xdotool("key Next"));
    EXPECT_TRUE(eventually(
        [&] {
            return s.log().find("): stop camera 0 in 0 ms", mark) != std::string::npos;
        },
        10s))
        << s.log().substr(mark);
    std::this_thread::sleep_for(1500ms);  // the key stays down, repeating
    const auto otherCalls = ptzCalls(other);
    ASSERT_TRUE(s.xdotool("keyup Right"));
    EXPECT_FALSE(hasOp(otherCalls, "ContinuousMove")) << json(otherCalls).dump();
    EXPECT_TRUE(eventually([&] { return onvifStill(cam); }, 5s));
    const auto calls = ptzCalls(cam);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().value("op", ""), "Stop") << json(calls).dump();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const json& e) { return e.value("op", "") == "Stop"; }), 1)
        << json(calls).dump();
    quit();
}

// The panel, its separator and its labels follow the theme.
TEST_P(GuiPtzTheme, PanelColoursFollowTheTheme) {
    const bool dark = GetParam();
    SimCamera& cam = *camera;
    s.addEnv(dark ? "GTK_THEME=Adwaita:dark" : "GTK_THEME=Adwaita");
    ASSERT_TRUE(rig.startProgram(ptzCamera(0, cam.port(), rig.rtspPort)));
    PtzWindow w(s);
    const Box line = w.control("separator");
    const Box near = w.control("near");
    ASSERT_TRUE(line.found() && near.found()) << s.log();
    std::this_thread::sleep_for(1s);
    const char* keep = std::getenv("HV_GUI_SHOT_DIR");  // keeps the screenshot for a human to look at
    const std::string shot =
        (keep && *keep ? std::string(keep) : s.dataDir()) + (dark ? "/ptz-dark.png" : "/ptz-light.png");
    ASSERT_TRUE(s.screenshot(shot));
    const Rgb border = GuiSession::pixel(shot, line.cx(), line.y);
    const Rgb background = GuiSession::pixel(shot, line.cx(), line.y - 3);
    const Rgb want = dark ? Rgb{60, 60, 60} : Rgb{173, 173, 173};
    const Rgb wantBackground = dark ? Rgb{30, 30, 30} : Rgb{240, 240, 240};
    EXPECT_TRUE(std::abs(border.r - want.r) < 8 && std::abs(border.g - want.g) < 8)
        << border.r << "," << border.g << "," << border.b;
    EXPECT_TRUE(std::abs(background.r - wantBackground.r) < 8 && std::abs(background.b - wantBackground.b) < 8)
        << background.r << "," << background.g << "," << background.b;
    quit();
}
INSTANTIATE_TEST_SUITE_P(LightAndDark, GuiPtzTheme, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "dark" : "light"; });

// A camera with imaging and no PTZ: the section shows for its focus and iris
// rows, with the pad, zoom, area zoom and preset controls disabled.
TEST_F(GuiPtz, ImagingOnlyCameraDisablesTheMoveControls) {
    SimCamera& cam = *camera;
    ASSERT_TRUE(cam.setState({{"ptz_configured", false}}));
    ASSERT_TRUE(rig.startProgram(ptzCamera(0, cam.port(), rig.rtspPort)));
    ASSERT_TRUE(s.waitForLog("[imaging] camera 0:", 60s)) << s.log();
    PtzWindow w(s);
    ASSERT_TRUE(w.control("near").found()) << s.log();
    const auto rows = panelControls(s.log());
    for (const char* name : {"up", "left", "home", "in", "out", "areazoom", "listBox", "goto", "save", "delete"}) {
        ASSERT_TRUE(rows.count(name)) << name;
        EXPECT_FALSE(rows.at(name).enabled) << name;
    }
    EXPECT_TRUE(rows.count("open") && rows.at("open").enabled);
    quit();
}
