// The program in a real window against a simulated camera and the RTSP test
// server: snapshots from the cell's button read back by an independent PNG
// reader, the toast and the file manager it calls over a private session bus,
// and recordings started and stopped from the cell, checked with ffprobe.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/gui_session.h"
#include "tests/support/clip_cameras.h"
#include "tests/support/command_output.h"
#include "tests/support/pixel_box.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

#define REQUIRE_DISPLAY(session) \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"

constexpr int SCREEN_W = 1600, SCREEN_H = 1000;  // GuiSession's Xvfb
const Rgb RED{255, 0, 0};
constexpr int TOLERANCE = 40;  // H.264 and the BT.601 round trip

std::string capture(const std::string& command) { return commandOutput(command); }

bool near(int v, int want) { return std::abs(v - want) <= TOLERANCE; }

using Box = PixelBox;

// The screen as raw RGB.
std::vector<uint8_t> screenRgb(const std::string& png) {
    const std::string raw = png + ".rgb";
    if (std::system(("convert '" + png + "' -depth 8 rgb:'" + raw + "' 2>/dev/null").c_str()) != 0) return {};
    const std::string bytes = readWholeFile(raw);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

Rgb at(const std::vector<uint8_t>& rgb, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * SCREEN_W + static_cast<size_t>(x)) * 3;
    if (i + 2 >= rgb.size()) return {};
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

bool isColour(const Rgb& c, const Rgb& want) { return near(c.r, want.r) && near(c.g, want.g) && near(c.b, want.b); }

// The bounding box of the pixels of one colour: the stretched video of the only cell.
Box colourBox(const std::vector<uint8_t>& rgb, const Rgb& want) {
    return pixelBox(SCREEN_W, SCREEN_H, [&](int x, int y) { return isColour(at(rgb, x, y), want); });
}

std::string shotDir(GuiSession& s) {
    const char* keep = std::getenv("HV_GUI_SHOT_DIR");  // keeps screenshots for a human to look at
    return keep && *keep ? std::string(keep) : s.dataDir();
}

std::string stampAfter(int seconds) {
    const std::time_t t = std::time(nullptr) + seconds;
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::vector<std::string> filesIn(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    std::istringstream in(capture("ls -1 '" + folder + "' 2>/dev/null"));
    for (std::string line; std::getline(in, line);)
        if (line.size() > suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(line);
    return names;
}

// A solid red clip of this size, made once for every test of this program (an encode takes a
// second or two on a busy machine).
std::string redClip(const std::string& size) {
    static TempDir clips;
    const std::string path = clips.path() + "/red_" + size + ".h264";
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return path;
    return makeColourClip(path, "0xFF0000", size) ? path : std::string();
}

// A camera streaming a solid red picture, a private bus with (or without) a
// file manager, and the program showing that camera alone.
class KeepingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!s.displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests";
        // A stream much larger than its cell makes the core scale its frames down.
        const std::string stream = redClip(largeStream ? "1280x720" : "320x240");
        ASSERT_FALSE(stream.empty());
        rtspPort = rtsp.startAndWaitReady({systemPython(), simScript("rtsp_server.py"), "--mount", "/red=" + stream});
        ASSERT_GT(rtspPort, 0);
        onvifPort = onvif.startAndWaitReady({systemPython(), simScript("onvif_camera.py"), "--stream-uri",
                                             "rtsp://192.168.1.10:" + std::to_string(rtspPort) + "/red"});
        ASSERT_GT(onvifPort, 0);
    }

    // Starts the file manager stand-in on its own bus (extra: its options).
    void startBus(const std::vector<std::string>& extra) {
        std::vector<std::string> argv{"dbus-run-session", "--", systemPython(), HV_KEEPING_TEST_DIR "/fake_file_manager.py"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ASSERT_TRUE(fileManager.start(argv));
        std::string address;
        ASSERT_TRUE(fileManager.waitForLine("BUS ", &address, 20s));
        ASSERT_TRUE(fileManager.waitForLine("READY", nullptr, 20s));
        s.addEnv("DBUS_SESSION_BUS_ADDRESS=" + address);
    }

    // layouts: Layout elements beside the camera.
    void startProgram(const std::string& settings, const std::string& window = "window_w=\"1000\" window_h=\"700\"",
                      const std::string& layouts = "") {
        s.writeConfig("window_x=\"0\" window_y=\"0\" " + window + " show_captions=\"0\" "
                      "video_stretch=\"1\" open_tabs=\"all\" " + settings,
                      "  <Camera id=\"00000000-0000-4000-8000-000000000001\" name=\"Gate 1\" host=\"127.0.0.1\" "
                      "onvif_port=\"" + std::to_string(onvifPort) + "\" rtsp_port=\"" + std::to_string(rtspPort) +
                      "\" username=\"admin\" password=\"secret\" connect=\"1\" />\n" + layouts);
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitForLog("[gui] camera 0 first frame rendered", 60s)) << s.log();
        std::this_thread::sleep_for(1s);  // the window settles (the overlay strip follows the pointer after it)
        const std::string shot = s.dataDir() + "/video.png";
        s.waitForScreen(shot, [](const std::string& png) { return colourBox(screenRgb(png), RED).w > 200; });
        video = colourBox(screenRgb(shot), RED);
        ASSERT_GT(video.w, 200) << "no red video on the screen";
        ASSERT_GT(video.h, 200);
    }

    // The cell's overlay buttons: hover the video, then click the button.
    void clickOverlay(int button) {
        ASSERT_TRUE(s.moveTo(video.x + video.w / 2, video.y + video.h / 2));
        std::this_thread::sleep_for(300ms);
        const int x = video.x + video.w - 100 + 3 + button * 30 + 13;
        ASSERT_TRUE(s.moveTo(x, video.y + 21));
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(s.click(x, video.y + 21));
    }

    // The rectangle of the toast with this title, from its log line.
    Box toastBox(const std::string& title) {
        const std::regex line("\\[gui\\] toast: \"" + title + "\" at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)");
        std::smatch m;
        const std::string log = s.log();
        Box b;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
            b = {std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])};
        }
        return b;
    }

    size_t count(const std::string& text) {
        const std::string log = s.log();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    bool waitForCount(const std::string& text, size_t n, std::chrono::seconds timeout) {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            if (count(text) >= n) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    bool waitForFileManager(const std::string& prefix, std::string* rest) {
        return fileManager.waitForLine(prefix, rest, 20s);
    }

    void TearDown() override {
        // dbus-run-session leaves its bus and the stand-in behind: end the whole group.
        if (fileManager.pid() > 0) kill(-fileManager.pid(), SIGTERM);
    }

    void quit() {
        ASSERT_TRUE(s.key("alt+F4"));
        ASSERT_TRUE(s.waitForExit(60s)) << s.log();
    }

    bool largeStream = false;  // set before SetUp: a 1280 x 720 stream instead of 320 x 240
    GuiSession s;
    ChildProcess rtsp, onvif, fileManager;
    int rtspPort = 0, onvifPort = 0;
    Box video;
};

std::string pngRead(const std::string& path) {
    return capture(systemPython() + " " HV_KEEPING_TEST_DIR "/png_read.py '" + path + "' 2>&1");
}

// "W H\nmin r g b\nmax r g b\n": the size and every pixel within the tolerance of the colour.
void expectSolidPng(const std::string& path, int w, int h, const Rgb& c) {
    std::istringstream in(pngRead(path));
    int gw = 0, gh = 0, lo[3] = {}, hi[3] = {};
    std::string word;
    in >> gw >> gh >> word >> lo[0] >> lo[1] >> lo[2] >> word >> hi[0] >> hi[1] >> hi[2];
    EXPECT_EQ(gw, w) << pngRead(path);
    EXPECT_EQ(gh, h);
    const int want[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(near(lo[i], want[i]) && near(hi[i], want[i]))
            << "channel " << i << " spans " << lo[i] << ".." << hi[i] << " in " << path;
    }
}

double probe(const std::string& path, const std::string& entry) {
    const std::string out = capture("ffprobe -v error -show_entries " + entry +
                                    " -of default=noprint_wrappers=1:nokey=1 '" + path + "' 2>/dev/null");
    return out.empty() ? -1 : std::atof(out.c_str());
}
}  // namespace

// Two clicks on the snapshot button in a folder where the names of the next
// seconds are already taken: two new files, nothing overwritten, both read back
// to the stream's size and colour; the toast sits in the window's bottom-right
// corner and a click on it asks the file manager to show the file.
TEST_F(KeepingWindow, SnapshotsToastAndTheFileManager) {
    startBus({});
    const std::string shots = s.dataDir() + "/shots";
    ASSERT_EQ(mkdir(shots.c_str(), 0700), 0);
    startProgram("snapshots_dir=\"" + shots + "\"");
    for (int i = -1; i < 40; ++i) ASSERT_TRUE(writeWholeFile(shots + "/Gate_1-" + stampAfter(i) + ".png", "taken"));

    clickOverlay(0);
    clickOverlay(0);
    ASSERT_TRUE(waitForCount("[gui] snapshot: camera 0 320x240 -> ", 2, 30s)) << s.log();
    std::vector<std::string> made;
    for (const std::string& name : filesIn(shots, ".png")) {
        if (readWholeFile(shots + "/" + name) == "taken") continue;
        made.push_back(name);
        expectSolidPng(shots + "/" + name, 320, 240, RED);
    }
    ASSERT_EQ(made.size(), 2u) << s.log();
    // The second click came while the first toast was up: it hid the toast and still reached its button.
    EXPECT_NE(s.log().find("[gui] toast: hidden by a click outside"), std::string::npos);
    for (const std::string& name : made)  // the plain name of each second is taken
        EXPECT_TRUE(std::regex_match(name, std::regex("Gate_1-[0-9]{8}-[0-9]{6}-[12]\\.png"))) << name;
    EXPECT_EQ(filesIn(shots, ".png").size(), 41u + 2u) << "a taken name was overwritten";

    // The toast: bottom-right corner 12 px inside the 1000 x 700 window at 0,0,
    // above its status bar.
    ASSERT_TRUE(s.waitForLog("[gui] toast: \"Snapshot saved\" at", 10s));
    const Box toast = toastBox("Snapshot saved");
    EXPECT_EQ(toast.x + toast.w, 1000 - 12);
    EXPECT_NEAR(toast.y + toast.h, video.y + video.h - 12, 3) << "the video ends at the status bar";
    std::this_thread::sleep_for(300ms);
    const std::string shot = shotDir(s) + "/keeping_toast.png";
    ASSERT_TRUE(s.screenshot(shot));
    const std::vector<uint8_t> screen = screenRgb(shot);
    const Rgb strip = at(screen, toast.x + 1, toast.y + toast.h / 2);
    const Rgb body = at(screen, toast.x + toast.w - 4, toast.y + 3);
    EXPECT_FALSE(isColour(strip, RED)) << "no toast drawn over the video";
    EXPECT_NE(std::tie(strip.r, strip.g, strip.b), std::tie(body.r, body.g, body.b)) << "accent strip missing";

    const std::string newest = s.log().substr(s.log().rfind("[gui] snapshot: camera 0 320x240 -> ") + 36);
    const std::string file = newest.substr(0, newest.find('\n'));
    ASSERT_TRUE(s.click(toast.x + toast.w / 2, toast.y + toast.h / 2));
    std::string uri;
    ASSERT_TRUE(waitForFileManager("ShowItems ", &uri)) << s.log();
    EXPECT_EQ(uri, "file://" + file);
    ASSERT_TRUE(s.waitForLog("[gui] toast: file manager shows " + file, 10s)) << s.log();
    quit();
}

// No file manager on the bus and no default handler: the status bar says so.
// A folder that cannot be written: the failure text, no file, no toast.
TEST_F(KeepingWindow, WithoutAFileManagerAndWithAnUnwritableFolder) {
    startBus({"--no-name"});
    const std::string blocker = s.dataDir() + "/not-a-folder";
    ASSERT_TRUE(writeWholeFile(blocker, "file"));
    startProgram("snapshots_dir=\"" + blocker + "/shots\"");
    clickOverlay(0);
    ASSERT_TRUE(s.waitForLog("[gui] snapshot FAILED: camera 0 -> " + blocker + "/shots/Gate_1-", 20s)) << s.log();
    EXPECT_NE(s.log().find(".png (Not a directory)"), std::string::npos) << "the failure does not say why\n" << s.log();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(s.log().find("[gui] toast:"), std::string::npos) << "a failed snapshot shows no toast";

    // A recording toast (the camera is not streaming to disk yet: use "started").
    clickOverlay(1);
    ASSERT_TRUE(s.waitForLog("[gui] toast: \"Recording started\" at", 30s)) << s.log();
    const Box toast = toastBox("Recording started");
    ASSERT_TRUE(s.click(toast.x + toast.w / 2, toast.y + toast.h / 2));
    ASSERT_TRUE(s.waitForLog("[gui] toast: file manager failed", 20s)) << s.log();
    EXPECT_NE(s.log().find("ServiceUnknown"), std::string::npos) << s.log();
    // Then the desktop's default handler: with no xdg-open (as here) that fails too.
    if (std::system("command -v xdg-open >/dev/null 2>&1") != 0) {
        ASSERT_TRUE(s.waitForLog("[gui] toast: could not open the folder " + s.dataDir() + "/recordings", 20s))
            << s.log();
    }
    clickOverlay(1);
    ASSERT_TRUE(waitForCount("[gui] toast: \"Recording ", 2, 30s)) << s.log();  // saved, or nothing before a keyframe
    quit();
}

// Record from the cell's button: the badge shows while recording and goes
// after; the file is H.264 of about the recorded length.
TEST_F(KeepingWindow, RecordingFromTheCell) {
    startBus({});
    startProgram("record_format=\"0\"");
    const std::string shot = shotDir(s) + "/keeping_badge.png";
    clickOverlay(1);
    ASSERT_TRUE(s.waitForLog("[gui] toast: \"Recording started\" at", 30s)) << s.log();
    const auto started = Clock::now();
    ASSERT_TRUE(s.moveTo(video.x + video.w / 2, video.y + video.h - 10));
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(s.screenshot(shot));
    // The badge's dark background beside its text, 8 px in from the video's corner.
    const Rgb badge = at(screenRgb(shot), video.x + 8 + 140, video.y + 8 + 11);
    EXPECT_TRUE(isColour(badge, {24, 24, 24})) << badge.r << "," << badge.g << "," << badge.b;
    std::this_thread::sleep_for(1500ms);
    // Recording until the click at least; a busy machine may be slow to make
    // the click and to save, so the upper bound is the saved toast.
    const double clicking = std::chrono::duration<double>(Clock::now() - started).count();
    clickOverlay(1);
    ASSERT_TRUE(s.waitForLog("[gui] toast: \"Recording saved\" at", 30s)) << s.log();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    ASSERT_TRUE(s.moveTo(video.x + video.w / 2, video.y + video.h - 10));
    std::this_thread::sleep_for(1000ms);
    const std::string after = s.dataDir() + "/after.png";
    ASSERT_TRUE(s.screenshot(after));
    EXPECT_TRUE(isColour(at(screenRgb(after), video.x + 8 + 140, video.y + 8 + 11), RED)) << "the badge stayed";

    const std::vector<std::string> files = filesIn(s.dataDir() + "/recordings", ".mp4");
    ASSERT_EQ(files.size(), 1u);
    const std::string file = s.dataDir() + "/recordings/" + files[0];
    EXPECT_EQ(capture("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 '" + file + "'"),
              "h264\n");
    const double duration = probe(file, "format=duration");
    EXPECT_GT(duration, clicking - 2.5) << "recorded " << duration << " s of " << clicking << " to " << elapsed;
    EXPECT_LT(duration, elapsed + 1.0);
    EXPECT_EQ(std::system(("ffmpeg -nostdin -v error -i '" + file + "' -f null - 2>/dev/null").c_str()), 0)
        << "the file does not play";
    quit();
}

// A layout change takes the recording camera out of view: the recording goes
// on (its file grows, nothing is saved), back in view the cell shows the REC
// badge, and the stop then saves one whole file.
TEST_F(KeepingWindow, ARecordingGoesOnWhileItsCameraIsOutOfView) {
    startBus({});
    const std::string shown = "aaaaaaaa-0000-4000-8000-000000000001";
    const std::string empty = "aaaaaaaa-0000-4000-8000-000000000002";
    startProgram("record_format=\"0\" startup_layout=\"" + shown + "\"", "window_w=\"1000\" window_h=\"700\"",
                 "  <Layout id=\"" + shown + "\" name=\"Gate\" rows=\"1\" cols=\"1\">\n"
                 "    <Cell x=\"0\" y=\"0\" w=\"1\" h=\"1\" camera=\"00000000-0000-4000-8000-000000000001\" />\n"
                 "  </Layout>\n  <Layout id=\"" + empty + "\" name=\"Empty\" rows=\"1\" cols=\"1\">\n"
                 "    <Cell x=\"0\" y=\"0\" w=\"1\" h=\"1\" />\n  </Layout>\n");
    clickOverlay(1);
    ASSERT_TRUE(s.waitForLog("[gui] toast: \"Recording started\" at", 30s)) << s.log();
    const auto started = Clock::now();
    const std::string folder = s.dataDir() + "/recordings";
    ASSERT_EQ(filesIn(folder, ".mp4").size(), 1u);
    const std::string file = folder + "/" + filesIn(folder, ".mp4")[0];

    ASSERT_TRUE(s.key("Next"));  // the next layout: the empty one
    const std::string away = s.dataDir() + "/away.png";
    ASSERT_TRUE(s.waitForScreen(away, [](const std::string& png) { return colourBox(screenRgb(png), RED).w == 0; }))
        << "the camera is still shown\n" << s.log();
    const auto size = [&file] {
        struct stat st {};
        return stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1LL;
    };
    const long long left = size();
    const auto grown = Clock::now() + 30s;
    while (size() <= left && Clock::now() < grown) std::this_thread::sleep_for(200ms);
    EXPECT_GT(size(), left) << "the file did not grow while its camera was out of view";
    EXPECT_EQ(s.log().find("[gui] camera 0: recording state 0"), std::string::npos) << s.log();

    ASSERT_TRUE(s.key("Prior"));  // back to the camera's layout
    const std::string back = s.dataDir() + "/back.png";
    ASSERT_TRUE(s.waitForScreen(back, [](const std::string& png) { return colourBox(screenRgb(png), RED).w > 200; }))
        << s.log();
    ASSERT_TRUE(s.moveTo(video.x + video.w / 2, video.y + video.h - 10));
    std::this_thread::sleep_for(1000ms);
    const std::string badgeShot = shotDir(s) + "/keeping_badge_back.png";
    ASSERT_TRUE(s.screenshot(badgeShot));
    const Rgb badge = at(screenRgb(badgeShot), video.x + 8 + 140, video.y + 8 + 11);
    EXPECT_TRUE(isColour(badge, {24, 24, 24})) << badge.r << "," << badge.g << "," << badge.b;

    const double clicking = std::chrono::duration<double>(Clock::now() - started).count();
    clickOverlay(1);
    ASSERT_TRUE(s.waitForLog("[gui] toast: \"Recording saved\" at", 30s)) << s.log();
    EXPECT_EQ(filesIn(folder, ".mp4").size(), 1u) << "the recording was cut in two";
    EXPECT_GT(probe(file, "format=duration"), clicking - 2.5);
    EXPECT_EQ(std::system(("ffmpeg -nostdin -v error -i '" + file + "' -f null - 2>/dev/null").c_str()), 0)
        << "the file does not play";
    quit();
}

// A one-minute limit ends the recording by itself, with its toast.
TEST_F(KeepingWindow, TheTimeLimitEndsARecording) {
    startBus({});
    startProgram("record_limit_min=\"1\" record_format=\"2\"");
    clickOverlay(1);
    ASSERT_TRUE(s.waitForLog("[gui] toast: \"Recording started\" at", 30s)) << s.log();
    const auto started = Clock::now();
    ASSERT_TRUE(s.waitForLog("[gui] camera 0: recording time limit reached", 120s)) << s.log();
    const double fired = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_GT(fired, 59.0);
    EXPECT_LT(fired, 75.0);
    ASSERT_TRUE(s.waitForLog("[gui] toast: \"Recording saved\" at", 30s)) << s.log();
    EXPECT_NE(s.log().find("[gui] toast: \"Recording stopped\" at"), std::string::npos);
    const std::vector<std::string> files = filesIn(s.dataDir() + "/recordings", ".mkv");
    ASSERT_EQ(files.size(), 1u);
    const double duration = probe(s.dataDir() + "/recordings/" + files[0], "format=duration");
    // Not ended early; a late timer on a busy machine only lengthens it.
    EXPECT_GT(duration, 57.0);
    EXPECT_LT(duration, fired + 1.0);
    quit();
}

// A recording whose file cannot be created: it never shows as started; it
// fails at the first keyframe, at once and with the system's reason, and
// leaves no badge and a button ready to start again.
TEST_F(KeepingWindow, ARecordingThatFailsLeavesNoBadge) {
    startBus({});
    const std::string blocker = s.dataDir() + "/not-a-folder";
    ASSERT_TRUE(writeWholeFile(blocker, "file"));
    startProgram("recordings_dir=\"" + blocker + "/rec\"");
    clickOverlay(1);
    ASSERT_TRUE(s.waitForLog("[gui] toast: \"Recording failed\" at", 30s)) << s.log();
    EXPECT_NE(s.log().find("[record] camera 0: open failed (OpenFile: Not a directory): " + blocker + "/rec/Gate_1-"),
              std::string::npos)
        << s.log();
    EXPECT_NE(s.log().find("[gui] camera 0: recording state -1: " + blocker + "/rec/Gate_1-"), std::string::npos);
    EXPECT_NE(s.log().find(".mp4 - Not a directory"), std::string::npos) << s.log();
    EXPECT_EQ(s.log().find("\"Recording started\""), std::string::npos) << "a recording without a file showed as started";
    ASSERT_TRUE(s.moveTo(video.x + video.w / 2, video.y + video.h - 10));
    std::this_thread::sleep_for(1500ms);
    const std::string shot = s.dataDir() + "/failed.png";
    ASSERT_TRUE(s.screenshot(shot));
    EXPECT_TRUE(isColour(at(screenRgb(shot), video.x + 8 + 140, video.y + 8 + 11), RED)) << "a badge is left";
    // The button starts again (and fails again): it was not left stopping.
    clickOverlay(1);
    ASSERT_TRUE(waitForCount("[gui] toast: \"Recording failed\" at", 2, 30s)) << s.log();
    quit();
}

// Two quick clicks on the record button, while the camera holds its packets
// (the start waits) and while it streams: the second click stops what the
// first started, and in the end nothing records and no badge shows.
TEST_F(KeepingWindow, ADoubleClickOnRecordEndsIdle) {
    startBus({});
    const std::string folder = s.dataDir() + "/rec";
    startProgram("recordings_dir=\"" + folder + "\"");
    for (const bool serverHeld : {true, false}) {
        SCOPED_TRACE(serverHeld ? "server held" : "server streaming");
        const size_t ended = count("[gui] toast: \"Recording saved\"") + count("[gui] toast: \"Nothing recorded\"");
        if (serverHeld) {
            ASSERT_EQ(kill(rtsp.pid(), SIGSTOP), 0);
        }
        clickOverlay(1);
        clickOverlay(1);
        if (serverHeld) {
            std::this_thread::sleep_for(1s);
            ASSERT_EQ(kill(rtsp.pid(), SIGCONT), 0);
        }
        const auto endedNow = [&] {
            return count("[gui] toast: \"Recording saved\"") + count("[gui] toast: \"Nothing recorded\"") > ended;
        };
        const auto deadline = Clock::now() + 30s;
        while (!endedNow() && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(endedNow()) << "the second click did not stop the recording\n" << s.log();
        // Whatever was written is finished: no file grows any more.
        std::this_thread::sleep_for(2s);
        std::string sizes = capture("ls -l '" + folder + "' 2>/dev/null");
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(capture("ls -l '" + folder + "' 2>/dev/null"), sizes) << "a recording is still running";
        ASSERT_TRUE(s.moveTo(video.x + video.w / 2, video.y + video.h - 10));
        std::this_thread::sleep_for(500ms);
        const std::string shot = s.dataDir() + "/double.png";
        ASSERT_TRUE(s.screenshot(shot));
        EXPECT_TRUE(isColour(at(screenRgb(shot), video.x + 8 + 140, video.y + 8 + 11), RED)) << "a badge is left";
    }
    quit();
}

// The same camera streaming 1280 x 720 into a cell much smaller than that.
class KeepingLargeStream : public KeepingWindow {
protected:
    void SetUp() override {
        largeStream = true;
        KeepingWindow::SetUp();
    }
    void TearDown() override {
        if (rtsp.pid() > 0) kill(rtsp.pid(), SIGCONT);
        KeepingWindow::TearDown();
    }

    // A small window: the cell is at most 640 pixels wide, so the core scales
    // the frames down (to a quarter of the pixels or less).
    void startSmall(const std::string& settings) {
        startProgram(settings, "window_w=\"620\" window_h=\"460\"");
        const std::regex line("\\[gui\\] cell 0: onSize (\\d+)x(\\d+)");
        const std::string log = s.log();
        int w = 0;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
            w = std::stoi((*it)[1]);
        ASSERT_GT(w, 0) << log;
        ASSERT_LE(w, 640) << "the cell is not small enough for scaled frames";
    }

    // The picture shown when the snapshot was asked for, from its log line.
    std::pair<int, int> scaledShown() {
        const std::regex line("\\[gui\\] snapshot: camera 0 shows (\\d+)x(\\d+) scaled down");
        std::smatch m;
        const std::string log = s.log();
        if (!std::regex_search(log, m, line)) return {0, 0};
        return {std::stoi(m[1]), std::stoi(m[2])};
    }
};

// The cell shows scaled frames; its snapshot still has the stream's full
// size and colour.
TEST_F(KeepingLargeStream, ASnapshotKeepsTheStreamsFullSize) {
    startBus({});
    const std::string shots = s.dataDir() + "/shots";
    ASSERT_EQ(mkdir(shots.c_str(), 0700), 0);
    startSmall("snapshots_dir=\"" + shots + "\"");
    clickOverlay(0);
    ASSERT_TRUE(s.waitForLog("[gui] snapshot: camera 0 1280x720 -> ", 30s)) << s.log();
    const auto [w, h] = scaledShown();
    EXPECT_GT(w, 0) << "the cell showed full-size frames already: nothing was scaled\n" << s.log();
    EXPECT_LE(w, 640);
    EXPECT_LE(h, 360);
    const std::vector<std::string> made = filesIn(shots, ".png");
    ASSERT_EQ(made.size(), 1u);
    expectSolidPng(shots + "/" + made[0], 1280, 720, RED);
    quit();
}

// The server goes (killed) or stops sending (paused) while the cell shows a
// scaled frame; frames already on their way are let through first.
void stopServer(ChildProcess& rtsp, int signal) {
    ASSERT_GT(rtsp.pid(), 0);
    ASSERT_EQ(kill(rtsp.pid(), signal), 0);
    std::this_thread::sleep_for(3s);
}

// The stream is lost while the snapshot waits: it fails with the failure
// text, and no file, small or large, is left.
TEST_F(KeepingLargeStream, StreamLostWhileASnapshotWaits) {
    startBus({});
    const std::string shots = s.dataDir() + "/shots";
    startSmall("snapshots_dir=\"" + shots + "\"");
    stopServer(rtsp, SIGKILL);
    clickOverlay(0);
    ASSERT_TRUE(s.waitForLog("[gui] snapshot: camera 0 shows ", 20s)) << s.log();
    ASSERT_TRUE(s.waitForLog("[gui] snapshot FAILED: camera 0 -> " + shots + "/Gate_1-", 30s)) << s.log();
    EXPECT_EQ(s.log().find("[gui] snapshot: camera 0 1280x720"), std::string::npos);
    EXPECT_TRUE(filesIn(shots, ".png").empty()) << "a failed snapshot left a file";
    EXPECT_EQ(s.log().find("[gui] toast:"), std::string::npos) << "a failed snapshot shows no toast";
    quit();
}

// A second click while a snapshot waits asks for nothing more; a snapshot
// still waiting when the window closes is cancelled, without a file.
TEST_F(KeepingLargeStream, QuittingWhileASnapshotWaits) {
    startBus({});
    const std::string shots = s.dataDir() + "/shots";
    startSmall("snapshots_dir=\"" + shots + "\"");
    stopServer(rtsp, SIGSTOP);
    clickOverlay(0);
    ASSERT_TRUE(s.waitForLog("[gui] snapshot: camera 0 shows ", 20s)) << s.log();
    clickOverlay(0);
    ASSERT_TRUE(s.waitForLog("[gui] snapshot: camera 0 already waits for a full-size frame; click ignored", 20s))
        << s.log();
    quit();
    EXPECT_EQ(count("[gui] snapshot: camera 0 shows "), 1u);
    EXPECT_NE(s.log().find("[gui] snapshot cancelled: camera 0 (quitting)"), std::string::npos) << s.log();
    EXPECT_TRUE(filesIn(shots, ".png").empty());
}
