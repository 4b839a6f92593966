// The Options dialog, start at sign-in, the log exporter and devices export
// and import, driven with keys in the real window.
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/gui_session.h"
#include "tests/support/clip_cameras.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Expands to an unbraced if with GTEST_SKIP, which returns from the test body, so it must be used
// as a whole statement at the top of a test and before anything that needs the X server.
#define REQUIRE_DISPLAY(session)                                                   \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"

// xdotool on the session's display; false when it fails.
bool xdo(const GuiSession& s, const std::string& args) {
    // The arguments go into the shell line as given, so callers quote anything with spaces
    // themselves; the result is true only when xdotool exits with status 0.
    return std::system(("env DISPLAY=" + s.display() + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits for a visible window of that exact title and gives it the keyboard.
bool focusWindow(const GuiSession& s, const std::string& title) {
    // Up to 100 attempts with 100 ms sleeps between them, so at least about 10 s pass before this
    // gives up on a window that never shows.
    for (int i = 0; i < 100; ++i) {
        // The ^ and $ anchors make the name pattern match the whole title, so "Options" does not
        // match a longer title that contains it; windowfocus --sync waits until the focus has
        // moved.
        if (xdo(s, "search --sync --onlyvisible --name '^" + title + "$' windowfocus --sync")) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Each space-separated key in k is pressed in turn, 120 ms apart, so "Tab Tab" moves two controls.
bool keys(const GuiSession& s, const std::string& k) { return xdo(s, "key --delay 120 " + k); }
// The text sits inside single quotes in the shell line, so a path such as "/tmp/snap shots"
// reaches xdotool as one argument.
bool typeText(const GuiSession& s, const std::string& text) { return xdo(s, "type --delay 25 '" + text + "'"); }

// Opens a File menu command by its mnemonic and waits for its window.
bool openFromFileMenu(GuiSession& s, const std::string& letter, const std::string& title) {
    // The 400 ms pause lets the File menu open before the mnemonic letter is sent to it.
    if (!s.key("alt+f")) return false;
    std::this_thread::sleep_for(400ms);
    // Short-circuits: the title is waited for only when the letter was sent.
    return keys(s, letter) && focusWindow(s, title);
}

// Chooses the entry `down` steps below the current one of the focused choice.
void choose(const GuiSession& s, int down) {
    // Space opens the focused choice's list, Down moves `down` entries and Return picks; with
    // down=1 the entry just below the current one is chosen.
    keys(s, "space");
    std::this_thread::sleep_for(500ms);
    for (int i = 0; i < down; ++i) keys(s, "Down");
    keys(s, "Return");
    std::this_thread::sleep_for(300ms);
}

// Calls pred every 20 ms until it returns true, which gives true, or until the timeout passes,
// which gives false.
template <typename Pred>
bool pollFor(Pred pred, std::chrono::milliseconds timeout = 20s) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Whole milliseconds since t, truncated toward zero.
long msSince(Clock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The match may begin mid-line; the result runs from the prefix to just before the next newline,
// or to the end of the text when no newline follows, e.g. "a\nExec=x\n" with "Exec=" gives
// "Exec=x"; no match gives "".
std::string lineStarting(const std::string& text, const std::string& prefix) {
    const size_t at = text.find(prefix);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

// True only when readWholeFile returns something, so an empty file counts the same as a missing
// one.
bool fileExists(const std::string& path) { return !readWholeFile(path).empty(); }

// Types a path into the focused file dialog (its location entry) and confirms.
bool choosePath(const GuiSession& s, const std::string& path) {
    // ctrl+a selects what the entry already holds so the typed path replaces it; the comma
    // expression sleeps 300 ms before Return and yields that key's result.
    return keys(s, "ctrl+a") && typeText(s, path) && (std::this_thread::sleep_for(300ms), keys(s, "Return"));
}

// A one-cell layout with id L-1, given as the config body so the startup-layout choice has an
// entry one step down; the first test expects startup_layout="L-1" after choose(s, 1).
const char* const LOBBY = "  <Layout id=\"L-1\" name=\"Lobby\" rows=\"1\" cols=\"1\"><Cell x=\"0\" y=\"0\" /></Layout>\n";
}  // namespace

TEST(GuiOptions, OkSavesEachFieldAndStartAtSignInWritesAndRemovesTheEntry) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    // The program runs from a folder whose name has a space.
    const std::string appDir = s.dataDir() + "/my apps";
    // The quoted Exec= line checked further down only matches if the entry quotes this path, which
    // contains a space.
    const std::string program = appDir + "/halvorine-vivuvoz";
    ASSERT_EQ(std::system(("mkdir -p '" + appDir + "' && cp '" HV_PROGRAM "' '" + program + "'").c_str()), 0);
    s.setProgram(program);
    // With XDG_CONFIG_HOME pointed here, the autostart entry lands in this folder, whose name also
    // has a space.
    const std::string xdg = s.dataDir() + "/xdg home";
    const std::string entry = xdg + "/autostart/halvorine-vivuvoz.desktop";
    s.addEnv("XDG_CONFIG_HOME=" + xdg);
    s.writeConfig("record_limit_min=\"1000\" record_format=\"1\" telemetry_url=\"http://127.0.0.1:9/v1/logs\"", LOBBY);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();

    // OK without an edit keeps a limit beyond the control's range.
    ASSERT_TRUE(openFromFileMenu(s, "o", "Options"));
    // Return presses OK with nothing edited; the start-at-sign-in box is off, so the program logs
    // that the entry was removed.
    ASSERT_TRUE(keys(s, "Return"));
    ASSERT_TRUE(s.waitForLog("[gui] options: autostart entry removed", 10s)) << s.log();
    // The first save writes every attribute.
    ASSERT_TRUE(pollFor([&] { return attributeOf(s.config(), "Settings", "telemetry_enabled") == "0"; })) << s.config();
    EXPECT_EQ(attributeOf(s.config(), "Settings", "record_limit_min"), "1000");
    EXPECT_EQ(attributeOf(s.config(), "Settings", "record_format"), "1");

    // Every field, in tab order.
    ASSERT_TRUE(openFromFileMenu(s, "o", "Options"));
    ASSERT_TRUE(typeText(s, "/tmp/snap shots"));
    ASSERT_TRUE(keys(s, "Tab Tab"));
    ASSERT_TRUE(typeText(s, "/tmp/recordings"));
    ASSERT_TRUE(keys(s, "Tab Tab"));
    choose(s, 1);  // Lobby
    ASSERT_TRUE(keys(s, "Tab ctrl+a"));
    ASSERT_TRUE(typeText(s, "45"));
    ASSERT_TRUE(keys(s, "Tab"));
    choose(s, 1);  // MKV (Matroska)
    // The three spaces toggle the three check boxes after the limit's choice, and the final Return
    // presses OK; the checks below expect start_fullscreen and telemetry_enabled at "1" and an
    // autostart entry written.
    ASSERT_TRUE(keys(s, "Tab space Tab space Tab space Return"));
    ASSERT_TRUE(s.waitForLog("[gui] options: autostart entry set -> ", 10s)) << s.log();
    // MKV is one step below the starting format 1, so "2" shows the save has landed before the
    // other fields are read.
    ASSERT_TRUE(pollFor([&] { return attributeOf(s.config(), "Settings", "record_format") == "2"; })) << s.config();
    const std::string saved = s.config();
    EXPECT_EQ(attributeOf(saved, "Settings", "snapshots_dir"), "/tmp/snap shots");
    EXPECT_EQ(attributeOf(saved, "Settings", "recordings_dir"), "/tmp/recordings");
    EXPECT_EQ(attributeOf(saved, "Settings", "startup_layout"), "L-1");
    EXPECT_EQ(attributeOf(saved, "Settings", "record_limit_min"), "45");
    EXPECT_EQ(attributeOf(saved, "Settings", "start_fullscreen"), "1");
    EXPECT_EQ(attributeOf(saved, "Settings", "telemetry_enabled"), "1");
    EXPECT_EQ(lineStarting(readWholeFile(entry), "Exec="), "Exec=\"" + program + "\"");

    // Clearing the box removes the entry.
    ASSERT_TRUE(openFromFileMenu(s, "o", "Options"));
    // Eight Tabs from the first field reach the start-at-sign-in box; space clears it.
    ASSERT_TRUE(keys(s, "Tab Tab Tab Tab Tab Tab Tab Tab space Return"));
    ASSERT_TRUE(pollFor([&] { return !fileExists(entry); }, 10s));
    // Saving again keeps the format chosen in the previous save.
    EXPECT_EQ(attributeOf(s.config(), "Settings", "record_format"), "2");
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
}

TEST(GuiOptions, OkAndQuitReturnPromptlyWhileTheCollectorNeverAnswers) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    ChildProcess collector;
    const int port = collector.startAndWaitReady({systemPython(), simScript("otlp_receiver.py"), "--silent"});
    ASSERT_GT(port, 0);
    s.addEnv("XDG_CONFIG_HOME=" + s.dataDir() + "/xdg");
    s.writeConfig("telemetry_enabled=\"1\" telemetry_url=\"http://127.0.0.1:" + std::to_string(port) + "/v1/logs\"",
                  "");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done")) << s.log();
    // The silent collector takes the first batch and never answers, so the exporter stays blocked
    // while OK is pressed.
    ASSERT_TRUE(collector.waitForLine("BATCH", nullptr, 20s));  // the exporter now waits for an answer

    ASSERT_TRUE(openFromFileMenu(s, "o", "Options"));
    ASSERT_TRUE(typeText(s, "/tmp/elsewhere"));
    const auto ok = Clock::now();
    ASSERT_TRUE(keys(s, "Return"));
    ASSERT_TRUE(pollFor([&] { return attributeOf(s.config(), "Settings", "snapshots_dir") == "/tmp/elsewhere"; }));
    // The clock runs from pressing OK until the new snapshots_dir is in the file; 2500 ms or more
    // means OK waited on the blocked exporter.
    EXPECT_LT(msSince(ok), 2500) << "Options OK waited on the exporter";

    // A second connection shows the exporter was restarted after OK and is now blocked in the same
    // way.
    ASSERT_TRUE(collector.waitForLine("RECEIVED 2", nullptr, 20s));  // the restarted exporter waits too
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(pollFor([&] { return s.log().find("[gui] gui_run: wxEntry returned") != std::string::npos; }, 30s));
    const auto loopEnded = Clock::now();
    ASSERT_TRUE(pollFor([&] { return s.log().find("[core] gui_run returned") != std::string::npos; }, 30s));
    // The gap between the GUI loop ending and the core's gui_run returning must stay under 1500 ms
    // even though the exporter is blocked.
    EXPECT_LT(msSince(loopEnded), 1500) << "quitting waited on the exporter";
    ASSERT_TRUE(s.waitForExit()) << s.log();
}

TEST(GuiOptions, ACollectorReceivesTheProgramsLogLines) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    ChildProcess collector;
    const int port = collector.startAndWaitReady({systemPython(), simScript("otlp_receiver.py")});
    ASSERT_GT(port, 0);
    s.writeConfig("telemetry_enabled=\"1\" telemetry_url=\"http://127.0.0.1:" + std::to_string(port) + "\"", "");
    ASSERT_TRUE(s.start());
    auto received = [&](const std::string& text) {
        for (const std::string& line : collector.lines())
            if (line.rfind("BATCH ", 0) == 0 && line.find(text) != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(pollFor([&] { return received("[gui] OnInit: done"); }, 30s));
    EXPECT_TRUE(received("[gui] telemetry connected"));
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
    // Polled after exit, since this line is sent when the exporter stops.
    EXPECT_TRUE(pollFor([&] { return received("[gui] close: placement"); }, 5s));  // sent at stop
    for (const std::string& line : collector.lines()) {
        if (line.rfind("BATCH ", 0) != 0) continue;
        // Every batch the collector printed must carry "ok": true.
        EXPECT_NE(line.find("\"ok\": true"), std::string::npos) << line;
    }
}

TEST(GuiOptions, ExportedCamerasImportIntoAFreshConfigurationAndStream) {
    TempDir media;
    const char* colours[2] = {"0xFF0000", "0x0000FF"};
    std::vector<std::string> mounts;
    for (int i = 0; i < 2; ++i) {
        const std::string clip = media.path() + "/c" + std::to_string(i) + ".h264";
        ASSERT_TRUE(makeColourClip(clip, colours[i]));
        mounts.push_back("/c" + std::to_string(i) + "=" + clip);
    }
    ClipCameras rig;
    ASSERT_TRUE(rig.serve(mounts));
    const int rtspPort = rig.rtspPort();
    std::string elements;
    for (int i = 0; i < 2; ++i) {
        const int port = rig.addCamera("/c" + std::to_string(i));
        ASSERT_GT(port, 0);
        // "&amp;" makes each name "Cam & i"; the saved file must keep it escaped after export and
        // import.
        elements += "  <Camera id=\"cam-" + std::to_string(i) + "\" name=\"Cam &amp; " + std::to_string(i) +
                    "\" host=\"127.0.0.1\" onvif_port=\"" + std::to_string(port) + "\" rtsp_port=\"" +
                    std::to_string(rtspPort) + "\" username=\"admin\" password=\"secret\" connect=\"1\" />\n";
    }
    // Kept in media, which outlives session a, so session b can import the same file.
    const std::string exported = media.path() + "/devices.xml";
    {
        GuiSession a;
        REQUIRE_DISPLAY(a);
        a.writeConfig("open_tabs=\"all\"", elements);
        ASSERT_TRUE(a.start());
        ASSERT_TRUE(a.waitForLog("[gui] OnInit: done")) << a.log();
        ASSERT_TRUE(openFromFileMenu(a, "e", "Export Devices"));
        ASSERT_TRUE(choosePath(a, exported));
        ASSERT_TRUE(a.waitForLog("[gui] export devices: Exported 2 devices to " + exported, 20s)) << a.log();
        // The result also stands in a toast, which other cameras' status texts do not overwrite.
        EXPECT_TRUE(a.waitForLog("[gui] toast: \"Exported 2 devices\"", 10s)) << a.log();
        ASSERT_TRUE(a.key("alt+F4"));
        ASSERT_TRUE(a.waitForExit(60s)) << a.log();
    }
    GuiSession b;  // a fresh configuration without cameras
    b.writeConfig("open_tabs=\"all\"", "");
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(b.waitForLog("[gui] OnInit: done")) << b.log();
    ASSERT_TRUE(openFromFileMenu(b, "i", "Import Devices"));
    ASSERT_TRUE(choosePath(b, exported));
    ASSERT_TRUE(b.waitForLog("[gui] import devices: Import: 2 added, 0 updated from " + exported, 20s)) << b.log();
    EXPECT_TRUE(b.waitForLog("[gui] toast: \"Import: 2 added, 0 updated\"", 10s)) << b.log();
    // They stream from the simulated cameras at once.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(b.waitForLog("[gui] camera " + std::to_string(i) + " first frame rendered: cpu=1 ok=1", 60s))
            << b.log();
    ASSERT_TRUE(b.key("alt+F4"));
    ASSERT_TRUE(b.waitForExit(60s)) << b.log();
    // Read after exit, so the file holds what the import saved: both ids, the escaped name, the
    // password and a name="Imported" attribute.
    const std::string saved = b.config();
    for (int i = 0; i < 2; ++i) EXPECT_NE(saved.find("id=\"cam-" + std::to_string(i) + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("name=\"Cam &amp; 1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("password=\"secret\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("name=\"Imported\""), std::string::npos) << saved;
}
