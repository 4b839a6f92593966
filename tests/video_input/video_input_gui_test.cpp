// End to end: the real program steers simulated cameras from the keyboard,
// the wheel and the mouse, and switches a cell between its streams. Camera 0
// is an ONVIF PTZ camera (main stream red 4:3, sub stream green 16:9), camera
// 1 an ONVIF camera whose zoom is absolute only (blue), camera 2 streams over
// ONVIF and moves over Dahua RPC2 (magenta). Judged by what the simulated
// cameras end up with: their request logs and their own positions.
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/control/area_zoom.h"
#include "gui/render/letterbox.h"
#include "gui/video_input/area_box.h"
#include "tests/gui/gui_session.h"
#include "tests/support/clip_cameras.h"
#include "tests/support/command_output.h"
#include "tests/support/eventually.h"

#include <X11/XKBlib.h>

namespace {
using namespace std::chrono_literals;
using nlohmann::json;

std::string capture(const std::string& command) { return commandOutput(command); }

double wallNow() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

json simGet(int port, const std::string& path) {
    const std::string body = capture("curl -s --max-time 10 http://127.0.0.1:" + std::to_string(port) + path);
    return json::parse(body, nullptr, false);
}

void simPost(int port, const json& command) {
    const std::string file = "/tmp/hv_video_input_" + std::to_string(getpid()) + ".json";
    if (FILE* f = fopen(file.c_str(), "w")) {
        const std::string text = command.dump();
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    capture("curl -s --max-time 10 -X POST --data-binary @" + file + " http://127.0.0.1:" + std::to_string(port) +
            "/_control");
    std::remove(file.c_str());
}

struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool found() const { return x1 >= x0; }
    int cx() const { return (x0 + x1) / 2; }
    int cy() const { return (y0 + y1) / 2; }
};

bool near(const Rgb& c, const Rgb& want, int tolerance = 60) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

const Rgb RED{255, 0, 0}, GREEN{0, 255, 0}, BLUE{0, 0, 255}, MAGENTA{255, 0, 255};

// Where a colour stands on the screen, from a sampled screenshot (every 4th pixel).
Box findColour(const std::string& png, const Rgb& want) {
    constexpr int W = 400, H = 250, STEP = 4;  // the test's X server is 1600 x 1000
    const std::string raw =
        capture("convert '" + png + "' -sample " + std::to_string(W) + "x" + std::to_string(H) + "! rgb:-");
    Box b{1 << 30, 1 << 30, -1, -1};
    if (raw.size() < static_cast<size_t>(W * H * 3)) return {};
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t i = static_cast<size_t>((y * W + x) * 3);
            const Rgb c{static_cast<unsigned char>(raw[i]), static_cast<unsigned char>(raw[i + 1]),
                        static_cast<unsigned char>(raw[i + 2])};
            if (!near(c, want, 40)) continue;
            b.x0 = std::min(b.x0, x * STEP);
            b.y0 = std::min(b.y0, y * STEP);
            b.x1 = std::max(b.x1, x * STEP);
            b.y1 = std::max(b.y1, y * STEP);
        }
    }
    return b.x1 < 0 ? Box{} : b;
}

struct Shared {
    std::unique_ptr<GuiSession> s;
    ChildProcess rtsp;
    ChildProcess cams[3];
    ChildProcess dahua;
    int port[3] = {0, 0, 0};
    int dahuaPort = 0;
    Box cell[3];  // where each camera's picture was found at start
    bool ready = false;
};
Shared* shared = nullptr;

class VideoInputGui : public ::testing::Test {
public:
    // One program for every test of both suites; it is closed when all have run.
    static void SetUpTestSuite() {
        if (shared) return;
        shared = new Shared;
        shared->s = std::make_unique<GuiSession>();
        if (!shared->s->displayReady()) return;
        GuiSession& s = *shared->s;
        struct Clip {
            const char* mount;
            const char* colour;
            const char* size;
        };
        const Clip clips[] = {{"/c0Profile_1", "0xFF0000", "320x240"},
                              {"/c0Profile_2", "0x00FF00", "640x360"},
                              {"/c0Profile_3", "0x00FF00", "640x360"}, {"/c1", "0x0000FF", "320x240"},
                              {"/c2", "0xFF00FF", "320x240"}};
        std::vector<std::string> args{systemPython(), simScript("rtsp_server.py")};
        for (const Clip& c : clips) {
            const std::string file = s.dataDir() + c.mount + ".h264";
            if (!makeColourClip(file, c.colour, c.size)) return;
            args.push_back("--mount");
            args.push_back(std::string(c.mount) + "=" + file);
        }
        const int rtspPort = shared->rtsp.startAndWaitReady(args);
        if (rtspPort <= 0) return;
        const std::string base = "rtsp://127.0.0.1:" + std::to_string(rtspPort);
        const std::string uris[3] = {base + "/c0{token}", base + "/c1", base + "/c2"};
        for (int i = 0; i < 3; ++i) {
            shared->port[i] = shared->cams[i].startAndWaitReady(
                {systemPython(), simScript("onvif_camera.py"), "--stream-uri", uris[i]});
            if (shared->port[i] <= 0) return;
        }
        shared->dahuaPort = shared->dahua.startAndWaitReady({systemPython(), simScript("dahua_camera.py")});
        if (shared->dahuaPort <= 0) return;
        // Camera 1 zooms only to absolute positions.
        simPost(shared->port[1], {{"state",
                                   {{"ptz_spaces",
                                     {"AbsolutePanTiltPositionSpace", "AbsoluteZoomPositionSpace",
                                      "ContinuousPanTiltVelocitySpace"}}}}});
        std::string elements;
        for (int i = 0; i < 3; ++i) {
            elements += "  <Camera id=\"0000000" + std::to_string(i) + "-0000-4000-8000-00000000000" +
                        std::to_string(i) + "\" name=\"Camera " + std::to_string(i + 1) +
                        "\" host=\"127.0.0.1\" onvif_port=\"" + std::to_string(shared->port[i]) +
                        "\" rtsp_port=\"" + std::to_string(rtspPort) +
                        "\" username=\"admin\" password=\"secret\" connect=\"1\"" +
                        (i == 2 ? " ptz_protocol=\"dahua\" web_port=\"" + std::to_string(shared->dahuaPort) + "\""
                                : std::string()) +
                        " />\n";
        }
        s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"1200\" window_h=\"800\" show_captions=\"0\" "
                      "open_tabs=\"all\"",
                      elements);
        if (!s.start()) return;
        for (int i = 0; i < 3; ++i) {
            if (!s.waitForLog("[gui] camera " + std::to_string(i) + " first frame rendered", 90s)) return;
            if (!s.waitForLog("[gui] camera " + std::to_string(i) + ": ptz on", 60s)) return;
        }
        std::this_thread::sleep_for(1500ms);
        const std::string shot = s.dataDir() + "/start.png";
        if (!s.screenshot(shot)) return;
        const Rgb colours[3] = {GREEN, BLUE, MAGENTA};  // camera 0 starts on its sub stream
        for (int i = 0; i < 3; ++i) {
            shared->cell[i] = findColour(shot, colours[i]);
            if (!shared->cell[i].found()) return;
        }
        shared->ready = true;
    }

    static void closeProgram() {
        if (!shared) return;
        if (shared->s && shared->ready) {
            shared->s->key("alt+F4");
            shared->s->waitForExit(60s);
        }
        delete shared;
        shared = nullptr;
    }

protected:

    void SetUp() override {
        if (!shared->s->displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests";
        ASSERT_TRUE(shared->ready) << shared->s->log();
    }

    GuiSession& session() { return *shared->s; }

    // Pointer moves go without xdotool's --sync: it waits some 15 s for a move that does not
    // happen when the pointer is already there (the same cell clicked again, a click without a
    // drag). The X server handles a move and the click after it in order anyway.
    bool xdo(const std::string& args) {
        return std::system(("env DISPLAY=" + session().display() + " xdotool " + args + " >/dev/null 2>&1").c_str()) ==
               0;
    }

    // Clicks a camera's picture: selects the camera and gives its video the keyboard.
    void clickCell(int camera) {
        const std::string id = session().windowId();
        xdo("windowfocus --sync " + id);
        xdo("mousemove " + std::to_string(shared->cell[camera].cx()) + " " +
            std::to_string(shared->cell[camera].cy()) + " click 1");
        std::this_thread::sleep_for(300ms);
    }

    json ptzLog(int camera) {
        const json state = simGet(shared->port[camera], "/_state");
        return state.is_object() && state.contains("ptz_log") ? state["ptz_log"] : json::array();
    }
    void clearPtzLog(int camera) { simPost(shared->port[camera], {{"state", {{"ptz_log", json::array()}}}}); }

    // Waits until the camera reports itself still; its position then.
    std::vector<double> stillPosition(int camera, std::chrono::seconds timeout = 10s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(300ms);
            const json st = simGet(shared->port[camera], "/_state");
            if (!st.is_object() || !st.contains("ptz_position")) continue;
            if (st.value("ptz_moving", true)) continue;
            return st["ptz_position"].get<std::vector<double>>();
        }
        return {};
    }

    // The X server's key repeat (as xset r rate sets it).
    bool setKeyRepeat(int delayMs, int perSecond) {
        Display* d = XOpenDisplay(session().display().c_str());
        if (!d) return false;
        const bool ok = XkbSetAutoRepeatRate(d, XkbUseCoreKbd, static_cast<unsigned>(delayMs),
                                             static_cast<unsigned>(1000 / perSecond));
        XSync(d, False);
        XCloseDisplay(d);
        return ok;
    }

    // Camera 2 moves over Dahua RPC2; the others over ONVIF.
    bool isStill(int camera) {
        if (camera == 2) {
            const json st = simGet(shared->dahuaPort, "/_state");
            if (!st.is_object()) return false;
            for (const char* axis : {"pan", "tilt", "zoom"})
                if (!st["moving"][axis].is_null()) return false;
            return true;
        }
        const json st = simGet(shared->port[camera], "/_state");
        return st.is_object() && !st.value("ptz_moving", true);
    }
    bool stillAt(int camera) { return eventually([&] { return isStill(camera); }, 10s); }
    void clearCameraLog(int camera) {
        if (camera == 2)
            simPost(shared->dahuaPort, {{"clear_log", true}});
        else
            clearPtzLog(camera);
    }
    // The PTZ requests the camera received since `since` (wall clock seconds).
    json cameraRequests(int camera, double since) {
        const json log = camera == 2 ? simGet(shared->dahuaPort, "/_log") : ptzLog(camera);
        json out = json::array();
        for (const json& e : log) {
            const std::string what = camera == 2 ? e.value("method", "") : e.value("op", "");
            const bool ptz = camera == 2 ? what.rfind("ptz.", 0) == 0 : what != "GetStatus";
            if (ptz && e.value("t", 0.0) > since) out.push_back(e);
        }
        return out;
    }

    // One stop, and no move after it (a move the repeats sent just before the
    // hold ended may still arrive ahead of the stop).
    static void expectOneStopLast(int camera, const json& requests) {
        const std::string stopName = camera == 2 ? "ptz.stop" : "Stop";
        int stops = 0;
        for (const json& e : requests) {
            const std::string what = camera == 2 ? e.value("method", "") : e.value("op", "");
            if (what == stopName)
                ++stops;
            else
                EXPECT_EQ(stops, 0) << "a request after the stop: " << requests.dump();
        }
        EXPECT_EQ(stops, 1) << requests.dump();
    }

    // Where the camera's item stands in the Devices tree (edit mode's toggle logs the first item).
    Box treeItem(int camera) {
        GuiSession& s = session();
        const size_t before = s.log().size();
        if (!xdo("windowfocus --sync " + s.windowId() + " key ctrl+e sleep 0.5 key ctrl+e")) return {};
        static const std::regex where(
            R"(layout geometry: grid -?\d+,-?\d+ list -?\d+,-?\d+ \d+x\d+ tree item (-?\d+),(-?\d+) (\d+)x(\d+))");
        std::smatch m;
        std::string log;
        eventually([&] {
            log = s.log().substr(before);
            return std::regex_search(log, m, where);
        }, 10s);
        if (m.empty()) return {};
        const int x = std::stoi(m[1]), y = std::stoi(m[2]), w = std::stoi(m[3]), h = std::stoi(m[4]);
        return {x, y + h * camera, x + w, y + h * camera + h - 1};
    }

    static std::vector<json> ops(const json& log, const std::vector<std::string>& names) {
        std::vector<json> out;
        for (const json& e : log)
            for (const std::string& n : names)
                if (e.value("op", "") == n) out.push_back(e);
        return out;
    }
};

class CloseProgram : public ::testing::Environment {
public:
    void TearDown() override { VideoInputGui::closeProgram(); }
};
::testing::Environment* const closer = ::testing::AddGlobalTestEnvironment(new CloseProgram);

// A held arrow is one move at the camera from press to release, at a fast and
// at the default key repeat: the press starts the move with a timeout that
// outlasts the repeat delay, the repeats renew it with the speed ramping up,
// the camera never halts inside the hold, and the release stops it once.
TEST_F(VideoInputGui, HeldKeyIsOneMoveFromPressToRelease) {
    struct Row {
        int camera;  // 0: ONVIF, 2: Dahua RPC2
        int delayMs, perSecond;  // the X server's key repeat
        const char* firstTimeout;  // of the ONVIF camera's first move: the repeat delay and a margin
        const char* key;           // Left, then Right: the camera ends about where it began
        int sign;
    };
    const Row rows[] = {{0, 200, 30, "PT1S", "Left", -1}, {0, 660, 25, "PT2S", "Right", 1},
                        {2, 200, 30, "", "Left", -1}, {2, 660, 25, "", "Right", 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE("camera " + std::to_string(r.camera) + " repeat " + std::to_string(r.delayMs) + "/" +
                     std::to_string(r.perSecond));
        ASSERT_TRUE(setKeyRepeat(r.delayMs, r.perSecond));
        clickCell(r.camera);
        ASSERT_TRUE(stillAt(r.camera));
        const std::vector<double> start = r.camera == 2 ? std::vector<double>{} : stillPosition(r.camera);
        clearCameraLog(r.camera);
        const double pressed = wallNow();
        ASSERT_TRUE(xdo(std::string("keydown ") + r.key));
        std::this_thread::sleep_for(3000ms);
        const double released = wallNow();
        ASSERT_TRUE(xdo(std::string("keyup ") + r.key));
        ASSERT_TRUE(stillAt(r.camera)) << "the camera never came to rest";
        std::this_thread::sleep_for(800ms);
        if (r.camera == 2) {
            const json log = simGet(shared->dahuaPort, "/_log");
            const json st = simGet(shared->dahuaPort, "/_state");
            int starts = 0, stops = 0;
            for (const json& e : log) {
                const std::string method = e.value("method", "");
                if (method == "ptz.start") {
                    ++starts;
                    EXPECT_EQ(e["params"]["code"], r.key) << e.dump();
                    EXPECT_LT(e["t"].get<double>(), released + 0.05) << "no start after the release";
                }
                if (method != "ptz.stop") continue;
                ++stops;
                EXPECT_GT(e["t"].get<double>(), released - 0.05) << "a stop inside the hold: " << log.dump();
            }
            EXPECT_GE(starts, 1) << log.dump();
            EXPECT_EQ(stops, 1) << log.dump();
            for (const json& t : st["halt_times"])
                EXPECT_FALSE(t.get<double>() > pressed && t.get<double>() < released - 0.05)
                    << "the camera halted inside the hold: " << st.dump() << log.dump();
            continue;
        }
        const json state = simGet(shared->port[0], "/_state");
        const std::vector<json> moves = ops(state["ptz_log"], {"ContinuousMove", "Stop"});
        ASSERT_GE(moves.size(), 4u) << state.dump();
        // One move from the press on, at three quarters of the set speed (5 of 10).
        EXPECT_EQ(moves.front()["op"], "ContinuousMove");
        EXPECT_EQ(moves.front()["timeout"], r.firstTimeout) << state["ptz_log"].dump();
        EXPECT_NEAR(moves.front()["x"].get<double>() * r.sign, 0.375, 1e-3);
        const std::vector<json> held(moves.begin() + 1, moves.end() - 1);
        ASSERT_GE(held.size(), 3u);
        double last = 0;
        for (const json& m : held) {
            EXPECT_EQ(m["op"], "ContinuousMove") << "only one stop, after the release";
            EXPECT_EQ(m["timeout"], "PT2S");
            EXPECT_GE(m["x"].get<double>() * r.sign + 1e-6, last) << "the speed only ramps up";
            last = m["x"].get<double>() * r.sign;
        }
        EXPECT_NEAR(held.back()["x"].get<double>() * r.sign, 0.5, 1e-3);
        // The auto-repeat is thinned to one move per 150 ms or more.
        const double span = held.back()["t"].get<double>() - held.front()["t"].get<double>();
        EXPECT_GE(span / static_cast<double>(held.size() - 1), 0.14) << state["ptz_log"].dump();
        EXPECT_EQ(moves.back()["op"], "Stop");
        EXPECT_GT(moves.back()["t"].get<double>(), released - 0.05);
        // The camera's own record: no move ran out its timeout inside the hold.
        for (const json& t : state["ptz_expired"])
            EXPECT_FALSE(t.get<double>() > pressed && t.get<double>() < released)
                << "the camera halted inside the hold at " << t << ": " << state["ptz_log"].dump();
        ASSERT_EQ(start.size(), 3u);
        EXPECT_GT((state["ptz_position"][0].get<double>() - start[0]) * r.sign, 0.3) << "the camera panned";
    }
    ASSERT_TRUE(setKeyRepeat(660, 25));
}

TEST_F(VideoInputGui, KeyHeldWhileTheWindowLosesTheKeyboardStopsTheMove) {
    clickCell(0);
    ASSERT_FALSE(stillPosition(0).empty());
    clearPtzLog(0);
    ASSERT_TRUE(xdo("keydown Up"));
    std::this_thread::sleep_for(1200ms);
    // Another window takes the keyboard while the key is still down.
    ChildProcess other;
    ASSERT_TRUE(other.start({"env", "DISPLAY=" + session().display(), "xmessage", "-geometry", "+1300+900", "other"}));
    std::string otherId;
    for (int i = 0; i < 50 && otherId.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        otherId = capture("env DISPLAY=" + session().display() + " xdotool search --name '^xmessage$' | head -1");
        while (!otherId.empty() && otherId.back() == '\n') otherId.pop_back();
    }
    ASSERT_FALSE(otherId.empty());
    const double lost = wallNow();
    ASSERT_TRUE(xdo("windowfocus --sync " + otherId));
    const std::vector<double> end = stillPosition(0, 5s);
    ASSERT_FALSE(end.empty()) << "the camera kept moving with the key held elsewhere";
    const std::vector<json> stops = ops(ptzLog(0), {"Stop"});
    ASSERT_EQ(stops.size(), 1u) << ptzLog(0).dump();
    EXPECT_LT(stops[0]["t"].get<double>() - lost, 1.0);
    EXPECT_GT(end[1], 0.2) << "the camera tilted up first";
    xdo("keyup Up");
    other.stop();
}

// A second arrow held with the first: X repeats only the last key pressed, so
// the first falls silent, yet both still steer and nothing stops the camera
// until the keys are let go.
TEST_F(VideoInputGui, TwoHeldArrowsSteerTogetherWithoutAStop) {
    clickCell(0);
    const std::vector<double> start = stillPosition(0);
    ASSERT_FALSE(start.empty());
    clearPtzLog(0);
    ASSERT_TRUE(xdo("keydown Right"));
    std::this_thread::sleep_for(1500ms);
    const double secondDown = wallNow();
    ASSERT_TRUE(xdo("keydown Up"));
    std::this_thread::sleep_for(1500ms);
    const double secondUp = wallNow();
    ASSERT_TRUE(xdo("keyup Up"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(xdo("keyup Right"));
    const std::vector<double> end = stillPosition(0);
    ASSERT_FALSE(end.empty()) << "the camera never came to rest";
    std::this_thread::sleep_for(500ms);
    const json log = ptzLog(0);
    const std::vector<json> stops = ops(log, {"Stop"});
    ASSERT_EQ(stops.size(), 1u) << "one stop, after the last release: " << log.dump();
    EXPECT_GT(stops[0]["t"].get<double>(), secondUp) << log.dump();
    int diagonal = 0;
    for (const json& m : ops(log, {"ContinuousMove"})) {
        const double t = m["t"].get<double>();
        if (t < secondDown || t > secondUp || m["timeout"] != "PT2S") continue;
        EXPECT_GT(m["x"].get<double>(), 0) << "Right still held: " << m.dump();
        if (m["x"].get<double>() > 0 && m["y"].get<double>() > 0) ++diagonal;
    }
    EXPECT_GE(diagonal, 3) << log.dump();
    EXPECT_GT(end[0] - start[0], 0.3) << "the camera panned right";
    EXPECT_GT(end[1] - start[1], 0.1) << "and tilted up";
}

TEST_F(VideoInputGui, HomeKeySendsTheCameraHome) {
    simPost(shared->port[0], {{"state", {{"ptz_home", {0.25, -0.3, 0.1}}}}});
    clickCell(0);
    ASSERT_FALSE(stillPosition(0).empty());
    clearPtzLog(0);
    ASSERT_TRUE(xdo("key h"));
    std::this_thread::sleep_for(500ms);
    const std::vector<double> end = stillPosition(0);
    ASSERT_EQ(ops(ptzLog(0), {"GotoHomePosition"}).size(), 1u) << ptzLog(0).dump();
    ASSERT_EQ(end.size(), 3u);
    EXPECT_NEAR(end[0], 0.25, 1e-3);
    EXPECT_NEAR(end[1], -0.3, 1e-3);
    EXPECT_NEAR(end[2], 0.1, 1e-3);
}

// The selection moves on while an arrow is held: the camera that moved gets
// its stop at once, and the newly selected camera starts nothing while the key
// stays down. By a click on another cell and on another camera in the tree,
// from an ONVIF and from a Dahua camera.
TEST_F(VideoInputGui, SelectionMovedMidHoldStopsTheMovedCamera) {
    GuiSession& s = session();
    struct Row {
        int from, to;
        bool byTree;
        const char* key;  // both ways, so camera 0 keeps away from its end stops
    };
    const Row rows[] = {{0, 1, false, "Right"}, {0, 1, true, "Left"}, {2, 0, false, "Right"}, {2, 1, true, "Left"}};
    for (const Row& r : rows) {
        SCOPED_TRACE("camera " + std::to_string(r.from) + " to " + std::to_string(r.to) +
                     (r.byTree ? " by the tree" : " by its cell"));
        const Box item = r.byTree ? treeItem(r.to) : Box{};
        ASSERT_TRUE(!r.byTree || item.found()) << s.log();
        clickCell(r.from);
        ASSERT_TRUE(stillAt(r.from));
        ASSERT_TRUE(stillAt(r.to));
        clearCameraLog(r.from);
        clearCameraLog(r.to);
        ASSERT_TRUE(xdo(std::string("keydown ") + r.key));
        std::this_thread::sleep_for(1200ms);
        ASSERT_FALSE(isStill(r.from)) << "the held key moved nothing";
        const size_t mark = s.log().size();
        const double moved = wallNow();
        const Box& target = r.byTree ? item : shared->cell[r.to];
        ASSERT_TRUE(xdo("mousemove " + std::to_string(target.cx()) + " " + std::to_string(target.cy()) + " click 1"));
        // The program's own decision: the stop goes to the camera that moved, at once.
        const std::string want = "stop camera " + std::to_string(r.from) + " in 0 ms";
        EXPECT_TRUE(eventually([&] { return s.log().find(want, mark) != std::string::npos; }, 10s))
            << s.log().substr(mark);
        std::this_thread::sleep_for(1500ms);  // the key stays down, repeating
        const bool toStillWhileHeld = cameraRequests(r.to, moved).empty();
        ASSERT_TRUE(xdo(std::string("keyup ") + r.key));
        EXPECT_TRUE(toStillWhileHeld) << "the newly selected camera moved: " << cameraRequests(r.to, moved).dump();
        // The camera that moved is still, and got one stop after the selection moved.
        EXPECT_TRUE(stillAt(r.from));
        expectOneStopLast(r.from, cameraRequests(r.from, moved));
        EXPECT_TRUE(cameraRequests(r.to, moved).empty()) << cameraRequests(r.to, moved).dump();
    }
}

// A menu opened with the mouse while an arrow is held takes the keyboard: the
// camera is stopped at once, as by the key's release, and stays still while
// the menu is open and the key still down.
TEST_F(VideoInputGui, MenuOpenedMidHoldStopsTheCamera) {
    GuiSession& s = session();
    clickCell(0);
    ASSERT_TRUE(stillAt(0));
    clearCameraLog(0);
    ASSERT_TRUE(xdo("keydown Left"));
    std::this_thread::sleep_for(1200ms);
    ASSERT_FALSE(isStill(0));
    const size_t mark = s.log().size();
    const double opened = wallNow();
    // The menu bar's first menu (the window stands at 0,0 without decorations).
    ASSERT_TRUE(xdo("mousemove 20 12 click 1"));
    EXPECT_TRUE(eventually(
        [&] { return s.log().find("[gui] ptz keys released (menu opened): stop camera 0 in 0 ms", mark) !=
                     std::string::npos; },
        10s))
        << s.log().substr(mark);
    std::this_thread::sleep_for(1000ms);
    const json whileOpen = cameraRequests(0, opened);
    const bool stillWhileOpen = isStill(0);
    xdo("key Escape");
    ASSERT_TRUE(xdo("keyup Left"));
    EXPECT_TRUE(stillWhileOpen) << whileOpen.dump();
    expectOneStopLast(0, whileOpen);
    clickCell(0);
}
// The wheel: nudges on a camera that zooms continuously; on one that zooms to
// absolute positions only, a zoom move per notch and one stop 200 ms after the last.
TEST_F(VideoInputGui, WheelZoomsInAndOutAndStops) {
    struct Row {
        int camera;
        int button;  // 4 up (in), 5 down (out)
        const char* moveOp;
        bool stopExpected;
        int zoomSign;
    };
    const Row rows[] = {{1, 4, "AbsoluteMove", true, +1}, {1, 5, "AbsoluteMove", true, -1},
                        {0, 4, "AbsoluteMove", false, +1}, {0, 5, "AbsoluteMove", false, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE("camera " + std::to_string(r.camera) + " button " + std::to_string(r.button));
        const std::vector<double> before = stillPosition(r.camera);
        ASSERT_EQ(before.size(), 3u);
        clearPtzLog(r.camera);
        xdo("mousemove " + std::to_string(shared->cell[r.camera].cx()) + " " +
            std::to_string(shared->cell[r.camera].cy()));
        ASSERT_TRUE(xdo("click --repeat 3 --delay 120 " + std::to_string(r.button)));
        const std::vector<double> after = stillPosition(r.camera);
        ASSERT_EQ(after.size(), 3u);
        std::this_thread::sleep_for(500ms);
        const json log = ptzLog(r.camera);
        const std::vector<json> moves = ops(log, {r.moveOp});
        ASSERT_GE(moves.size(), 2u) << log.dump();
        const std::vector<json> stops = ops(log, {"Stop"});
        if (r.stopExpected) {
            ASSERT_EQ(stops.size(), 1u) << log.dump();
            // The stop comes 200 ms after the last notch's move.
            const double gap = stops[0]["t"].get<double>() - moves.back()["t"].get<double>();
            EXPECT_GT(gap, 0.15) << "the stop waits for the last notch";
            EXPECT_LT(gap, 1.0);
        } else {
            EXPECT_TRUE(stops.empty()) << log.dump();
        }
        EXPECT_GT((after[2] - before[2]) * r.zoomSign, 0.005) << "zoom " << before[2] << " -> " << after[2];
    }
    // A horizontal wheel (buttons 6 and 7) zooms nothing.
    for (int camera : {0, 1}) {
        clearPtzLog(camera);
        xdo("mousemove " + std::to_string(shared->cell[camera].cx()) + " " +
            std::to_string(shared->cell[camera].cy()));
        ASSERT_TRUE(xdo("click --repeat 2 --delay 120 6 click --repeat 2 --delay 120 7"));
        std::this_thread::sleep_for(1000ms);
        EXPECT_TRUE(ops(ptzLog(camera), {"AbsoluteMove", "ContinuousMove", "Stop"}).empty())
            << "camera " << camera << ": " << ptzLog(camera).dump();
    }
}

// Area zoom on camera 0: where its panel is, and one box at a time.
struct PanelGeometry {
    int offX = 0, offY = 0;  // screen position of the panel's client origin
    int w = 0, h = 0;
};
struct Region {
    bool found = false;
    double cx = 0, cy = 0, w = 0, h = 0;
};

class AreaZoomGui : public VideoInputGui {
protected:
    int regionsSeen = 0;

    // The core's area-zoom lines for camera 0 so far.
    std::vector<Region> coreRegions() {
        static const std::regex line(
            R"(\[ptz\] camera 0: area zoom region center \((-?[\d.]+),(-?[\d.]+)\) size ([\d.]+)x([\d.]+))");
        const std::string log = session().log();
        std::vector<Region> out;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
            out.push_back({true, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
        return out;
    }

    // The region of the next area zoom the core receives.
    Region nextRegion() {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            const std::vector<Region> all = coreRegions();
            if (static_cast<int>(all.size()) > regionsSeen) return all[static_cast<size_t>(regionsSeen++)];
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

    // Arms area zoom and clicks the cell's centre: the program's own line says
    // where that point lies in the panel, and so where the panel is.
    PanelGeometry arm() {
        regionsSeen = static_cast<int>(coreRegions().size());
        clickCell(0);
        EXPECT_TRUE(xdo("key z"));
        EXPECT_TRUE(session().waitForLog("[gui] area zoom armed", 5s));
        const Box& cell = shared->cell[0];
        const size_t before = session().log().size();
        EXPECT_TRUE(xdo("mousemove " + std::to_string(cell.cx()) + " " + std::to_string(cell.cy()) + " click 1"));
        static const std::regex boxLine(
            R"(\[gui\] area zoom: camera 0 box \((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\) in (\d+)x(\d+))");
        std::smatch m;
        std::string log;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            log = session().log().substr(before);
            if (std::regex_search(log, m, boxLine)) break;
            std::this_thread::sleep_for(100ms);
        }
        if (m.empty()) return {};
        nextRegion();  // the centring click's own command
        return {cell.cx() - std::stoi(m[3]), cell.cy() - std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6])};
    }

    void disarm() {
        EXPECT_TRUE(xdo("key z"));
        EXPECT_TRUE(session().waitForLog("[gui] area zoom off", 5s));
    }

    // Drags from p0 to p1 (panel coordinates) and returns what the core got.
    Region drag(const PanelGeometry& g, BoxPoint p0, BoxPoint p1) {
        auto screen = [&g](int x, int y) { return std::to_string(x + g.offX) + " " + std::to_string(y + g.offY); };
        EXPECT_TRUE(xdo("mousemove " + screen(p0.x, p0.y) + " mousedown 1 mousemove " +
                        screen((p0.x + p1.x) / 2, (p0.y + p1.y) / 2) + " sleep 0.1 mousemove " +
                        screen(p1.x, p1.y) + " sleep 0.1 mouseup 1"));
        return nextRegion();
    }

    static void expectRegion(const Region& got, const AreaZoomBox& want) {
        ASSERT_TRUE(got.found);
        EXPECT_NEAR(got.cx, want.cx, 0.011);
        EXPECT_NEAR(got.cy, want.cy, 0.011);
        EXPECT_NEAR(got.w, want.w, 0.011);
        EXPECT_NEAR(got.h, want.h, 0.011);
    }
};

// Z arms area zoom; each box (or click) on the picture gives one area zoom, and
// the camera ends where the box said.
TEST_F(AreaZoomGui, BoxesMoveTheCameraWhereTheBoxSays) {
    const PanelGeometry g = arm();
    ASSERT_GT(g.w, 0) << session().log();
    const float aspect = 16.0f / 9.0f;  // the sub stream
    const PixelRect pic = letterboxRect(static_cast<float>(g.w), static_cast<float>(g.h), aspect, false);
    ASSERT_TRUE(pic.x >= 8 || pic.y >= 8) << "the cell shows no bars";
    auto at = [&](float fx, float fy) {  // a point of the picture, in panel coordinates
        return BoxPoint{static_cast<int>(pic.x + fx * pic.width), static_cast<int>(pic.y + fy * pic.height)};
    };
    // A box inside the bars (left or top, whichever the cell has).
    const BoxPoint barA = pic.x >= 8 ? BoxPoint{2, g.h / 3} : BoxPoint{g.w / 3, 2};
    const BoxPoint barB = pic.x >= 8 ? BoxPoint{static_cast<int>(pic.x) - 3, 2 * g.h / 3}
                                     : BoxPoint{2 * g.w / 3, static_cast<int>(pic.y) - 3};
    struct Row {
        const char* name;
        BoxPoint p0, p1;
    };
    const Row rows[] = {
        {"box in the upper left", at(0.1f, 0.1f), at(0.4f, 0.5f)},
        {"click without a drag", at(0.7f, 0.3f), at(0.7f, 0.3f)},
        {"box over the bars only", barA, barB},
        {"box reaching into the bars", BoxPoint{0, 0}, at(0.5f, 0.5f)},
        {"drag up and to the left", at(0.8f, 0.9f), at(0.5f, 0.4f)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<double> before = stillPosition(0);
        ASSERT_EQ(before.size(), 3u);
        const AreaZoomBox want = areaZoomBox(g.w, g.h, aspect, false, r.p0, r.p1);
        expectRegion(drag(g, r.p0, r.p1), want);
        // The camera's own position ends where the box said.
        const AreaZoomTarget t = computeAreaZoom({static_cast<float>(before[0]), static_cast<float>(before[1]),
                                                  static_cast<float>(before[2])},
                                                 AreaZoomCal{}, {want.cx, want.cy, want.w, want.h}, false, false);
        std::this_thread::sleep_for(500ms);
        const std::vector<double> after = stillPosition(0);
        ASSERT_EQ(after.size(), 3u);
        EXPECT_NEAR(after[0], t.target.pan, 0.01);
        EXPECT_NEAR(after[1], t.target.tilt, 0.01);
        EXPECT_NEAR(after[2], t.target.zoom, 0.01);
    }
    disarm();
}
}  // namespace

namespace {
// The Stream menu's choice reaches the camera as GetStreamUri with the chosen
// profile's token, and the cell keeps its old picture until the new stream's
// first frame: no screenshot in between shows anything but one of the two.
TEST_F(VideoInputGui, StreamChoiceSwitchesWithoutABlankCell) {
    GuiSession& s = session();
    clickCell(0);
    struct Row {
        const char* keys;  // the Stream menu, then the item
        int index;
        const char* token;
        Rgb from, to;
    };
    const Row rows[] = {{"key alt+s sleep 0.7 key Return", 0, "Profile_1", GREEN, RED},
                        {"key alt+s sleep 0.7 key Down sleep 0.3 key Return", 1, "Profile_2", RED, GREEN}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.token);
        simPost(shared->port[0], {{"clear_log", true}});
        const std::string choice = "[gui] applyProfileChoice: camera=0 index=" + std::to_string(r.index);
        const size_t before = s.log().size();
        ASSERT_TRUE(xdo("windowfocus --sync " + s.windowId() + " " + r.keys));
        // Screenshots one after another while the switch runs.
        std::vector<std::string> shots;
        const auto end = std::chrono::steady_clock::now() + 20s;
        bool switched = false;
        while (std::chrono::steady_clock::now() < end && !switched) {
            const std::string shot = s.dataDir() + "/switch_" + std::to_string(r.index) + "_" +
                                     std::to_string(shots.size()) + ".png";
            ASSERT_TRUE(s.screenshot(shot));
            shots.push_back(shot);
            switched = near(GuiSession::pixel(shot, shared->cell[0].cx(), shared->cell[0].cy()), r.to);
        }
        ASSERT_TRUE(switched) << s.log().substr(before);
        EXPECT_NE(s.log().find(choice, before), std::string::npos);
        // A seamless switch keeps the camera up: its controls are never taken back.
        EXPECT_EQ(s.log().find("[gui] camera 0: ptz off", before), std::string::npos) << s.log().substr(before);
        for (const std::string& shot : shots) {
            const Rgb c = GuiSession::pixel(shot, shared->cell[0].cx(), shared->cell[0].cy());
            EXPECT_TRUE(near(c, r.from) || near(c, r.to)) << shot << " shows " << c.r << "," << c.g << "," << c.b;
        }
        const json log = simGet(shared->port[0], "/_log");
        std::vector<std::string> tokens;
        for (const json& e : log)
            if (e.value("op", "") == "GetStreamUri") {
                const std::string body = e.value("body", "");
                std::smatch m;
                if (std::regex_search(body, m, std::regex(R"(ProfileToken>([^<]*)<)"))) tokens.push_back(m[1]);
            }
        ASSERT_FALSE(tokens.empty()) << log.dump();
        EXPECT_EQ(tokens.back(), r.token);
        // The choice is kept: the saved file names it.
        EXPECT_TRUE(s.waitForLog(choice, 1s));
    }
    EXPECT_NE(s.config().find("grid_profile=\"1\""), std::string::npos) << s.config();
}
}  // namespace

namespace {
// A rubber band whose mouse capture is taken away (here by the context menu a
// right-click opens mid-drag) ends without a command; the next box works.
TEST_F(AreaZoomGui, CaptureLostMidDragDropsTheBandWithoutACommand) {
    GuiSession& s = session();
    const PanelGeometry g = arm();
    ASSERT_GT(g.w, 0);
    const size_t before = s.log().size();
    const int sent = static_cast<int>(coreRegions().size());
    auto screen = [&g](int x, int y) { return std::to_string(x + g.offX) + " " + std::to_string(y + g.offY); };
    ASSERT_TRUE(xdo("mousemove " + screen(g.w / 4, g.h / 4) + " mousedown 1 mousemove " +
                    screen(g.w / 2, g.h / 2) + " sleep 0.2 click 3"));
    ASSERT_TRUE(s.waitForLog("[gui] area zoom: mouse capture lost, band dropped", 10s)) << s.log().substr(before);
    ASSERT_TRUE(xdo("key Escape sleep 0.3 mouseup 1"));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(static_cast<int>(coreRegions().size()), sent) << "a dropped band sends nothing";
    // Area zoom may have been disarmed by the Escape: arm again and draw a box.
    if (s.log().find("[gui] area zoom off", before) != std::string::npos) {
        ASSERT_TRUE(xdo("key z"));
    }
    const BoxPoint p0{g.w / 3, g.h / 3}, p1{2 * g.w / 3, 2 * g.h / 3};
    expectRegion(drag(g, p0, p1), areaZoomBox(g.w, g.h, 16.0f / 9.0f, false, p0, p1));
    disarm();
}

// After a switch from the 16:9 sub stream to the 4:3 main stream, a box maps
// with the aspect of the picture the cell shows now.
TEST_F(AreaZoomGui, BoxMapsWithTheAspectOfTheStreamShownNow) {
    GuiSession& s = session();
    clickCell(0);
    ASSERT_TRUE(xdo("windowfocus --sync " + s.windowId() + " key alt+s sleep 0.7 key Return"));
    const auto end = std::chrono::steady_clock::now() + 20s;
    bool red = false;
    while (!red && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(s.screenshot(s.dataDir() + "/aspect.png"));
        red = near(GuiSession::pixel(s.dataDir() + "/aspect.png", shared->cell[0].cx(), shared->cell[0].cy()), RED);
    }
    ASSERT_TRUE(red) << "the main stream never showed";
    const PanelGeometry g = arm();
    ASSERT_GT(g.w, 0);
    // The box whose mapping differs most between the two aspects (the cell's shape depends on the window).
    auto differs = [&g](BoxPoint a, BoxPoint b) {
        const AreaZoomBox n = areaZoomBox(g.w, g.h, 4.0f / 3.0f, false, a, b);
        const AreaZoomBox o = areaZoomBox(g.w, g.h, 16.0f / 9.0f, false, a, b);
        return std::fabs(n.cx - o.cx) + std::fabs(n.w - o.w) + std::fabs(n.cy - o.cy) + std::fabs(n.h - o.h);
    };
    BoxPoint p0{g.w / 10, g.h / 10}, p1{g.w / 2, g.h / 2};
    for (const auto& [a, b] : std::vector<std::pair<BoxPoint, BoxPoint>>{
             {{g.w / 10, g.h / 10}, {g.w / 2, g.h / 2}},
             {{g.w / 20, g.h / 3}, {g.w / 3, 2 * g.h / 3}},
             {{2 * g.w / 3, g.h / 10}, {19 * g.w / 20, g.h / 2}},
             {{g.w / 20, g.h / 20}, {g.w / 4, g.h / 4}}})
        if (differs(a, b) > differs(p0, p1)) p0 = a, p1 = b;
    const AreaZoomBox now = areaZoomBox(g.w, g.h, 4.0f / 3.0f, false, p0, p1);
    ASSERT_GT(differs(p0, p1), 0.05f) << "the two aspects must differ here";
    expectRegion(drag(g, p0, p1), now);
    disarm();
}
}  // namespace

namespace {
// Tab and Shift+Tab walk the sidebar and the selected camera's video: from the
// tree, Shift+Tab wraps round to the video, where the arrows steer again.
TEST_F(VideoInputGui, TabRingBringsTheKeyboardBackToTheSelectedVideo) {
    GuiSession& s = session();
    const size_t before = s.log().size();
    ASSERT_TRUE(xdo("windowfocus --sync " + s.windowId() + " key ctrl+e"));
    ASSERT_TRUE(s.waitForLog("[gui] layout geometry:", 10s));
    static const std::regex where(R"(layout geometry: grid -?\d+,-?\d+ list -?\d+,-?\d+ \d+x\d+ tree item (-?\d+),(-?\d+) (\d+)x(\d+))");
    std::smatch m;
    const std::string log = s.log().substr(before);
    ASSERT_TRUE(std::regex_search(log, m, where)) << log;
    const int x = std::stoi(m[1]) + std::stoi(m[3]) / 2, y = std::stoi(m[2]) + std::stoi(m[4]) * 3 / 2;
    // Camera 1's tree item (the second): the tree has the keyboard, camera 1 is selected.
    const std::vector<double> start = stillPosition(1);
    ASSERT_FALSE(start.empty());
    ASSERT_TRUE(xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"));
    std::this_thread::sleep_for(500ms);
    clearPtzLog(1);
    ASSERT_TRUE(xdo("key Right"));  // the tree's own key: the camera stays
    std::this_thread::sleep_for(800ms);
    EXPECT_TRUE(ops(ptzLog(1), {"ContinuousMove"}).empty()) << ptzLog(1).dump();
    ASSERT_TRUE(xdo("key shift+Tab"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(xdo("key Right"));
    const std::vector<double> moved = stillPosition(1);
    ASSERT_FALSE(moved.empty());
    EXPECT_GT(moved[0] - start[0], 0.02) << ptzLog(1).dump();
    // Tab from the video wraps round to the tree, where Right moves nothing.
    clearPtzLog(1);
    ASSERT_TRUE(xdo("key Tab"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(xdo("key Right"));
    std::this_thread::sleep_for(800ms);
    EXPECT_TRUE(ops(ptzLog(1), {"ContinuousMove"}).empty()) << ptzLog(1).dump();
    clickCell(0);
}

// Escape with area zoom armed in full screen only disarms; the next Escape
// leaves full screen.
TEST_F(VideoInputGui, EscapeDisarmsAreaZoomBeforeLeavingFullScreen) {
    GuiSession& s = session();
    auto windowSize = [&s] {
        return capture("env DISPLAY=" + s.display() + " xdotool getwindowgeometry " + s.windowId() +
                       " | sed -n 's/.*Geometry: //p'");
    };
    const std::string normal = windowSize();
    clickCell(0);
    size_t mark = s.log().size();
    auto since = [&s, &mark](const std::string& text) {
        for (int i = 0; i < 50; ++i) {
            if (s.log().find(text, mark) != std::string::npos) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    ASSERT_TRUE(xdo("key F11"));
    ASSERT_TRUE(since("[gui] full screen ON")) << s.log().substr(mark);
    std::this_thread::sleep_for(1000ms);
    const std::string full = windowSize();
    ASSERT_NE(full, normal);
    ASSERT_TRUE(xdo("key z"));
    ASSERT_TRUE(since("[gui] area zoom armed")) << s.log().substr(mark);
    mark = s.log().size();
    ASSERT_TRUE(xdo("key Escape"));
    ASSERT_TRUE(since("[gui] area zoom off")) << s.log().substr(mark);
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(windowSize(), full) << "the first Escape left full screen";
    ASSERT_TRUE(xdo("key Escape"));
    for (int i = 0; i < 50 && windowSize() != normal; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(windowSize(), normal);
    std::this_thread::sleep_for(1000ms);  // the cells settle where the other tests find them
}
}  // namespace
