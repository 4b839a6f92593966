// The program among other programs: a second start on the same configuration,
// starts on different configurations, termination signals, no display.
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/gui_session.h"

namespace {
const char* const ONE_CAMERA =
    "  <Camera id=\"11111111-1111-4111-8111-111111111111\" name=\"Front Door\" host=\"127.0.0.1\" onvif_port=\"9\" "
    "username=\"admin\" password=\"x\" connect=\"0\" />\n";

#define REQUIRE_DISPLAY(session)                                                   \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"

// A busy machine can take long to start the program; nothing here measures that.
constexpr std::chrono::seconds STARTUP_WAIT{90};

struct ProgramRun {
    int code = -1;
    std::string output;  // standard output and error
};

// Runs the program to its end with this environment (no time limit of its own
// beyond a generous one that only ends a hung start).
ProgramRun runProgram(const std::string& env, const std::string& outputFile) {
    const std::string command = "env " + env + " NO_AT_BRIDGE=1 timeout -s KILL 120 " HV_PROGRAM " >'" + outputFile +
                                "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = readWholeFile(outputFile);
    return run;
}

bool alive(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }
}  // namespace

TEST(GuiInstance, ASecondStartOnTheSameConfigurationRaisesTheFirstAndUndoesNothing) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig("show_captions=\"0\" window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"640\" open_tabs=\"all\"",
                  ONE_CAMERA);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s.log();

    const ProgramRun second = runProgram("DISPLAY=" + s.display() + " APPDATA=" + s.appData(), s.appData() + "/second.txt");
    EXPECT_EQ(second.code, 0) << second.output;
    EXPECT_NE(second.output.find("its window was asked to come forward"), std::string::npos) << second.output;
    EXPECT_TRUE(s.waitForLog("[gui] another start on this configuration: bringing the window forward")) << s.log();
    ASSERT_TRUE(alive(s.programPid()));

    // A change made in the first after the second start is what the file keeps.
    ASSERT_TRUE(s.waitForWindow("Halvorine Vivuvoz", true, STARTUP_WAIT));
    ASSERT_TRUE(s.key("ctrl+b"));
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
    EXPECT_EQ(attributeOf(s.config(), "Settings", "show_captions"), "1") << s.config();
    EXPECT_EQ(attributeOf(s.config(), "Camera", "name"), "Front Door");
}

// Where the lock cannot be had at all, the start says so in a message box and
// ends without touching the configuration.
TEST(GuiInstance, ALockThatCannotBeTakenIsSaidInAMessageBoxAndNothingIsWritten) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"800\" window_h=\"500\"", ONE_CAMERA);
    const std::string before = s.config();
    ASSERT_EQ(mkdir((s.configPath() + ".lock").c_str(), 0700), 0);  // a folder where the lock file goes

    ProgramRun run;
    std::thread start([&] { run = runProgram("DISPLAY=" + s.display() + " APPDATA=" + s.appData(), s.appData() + "/out.txt"); });
    const bool shown = s.waitForWindow("Halvorine Vivuvoz", true, std::chrono::seconds(90));
    if (shown) {
        EXPECT_TRUE(s.keyTo("Halvorine Vivuvoz", "Return"));
    }
    start.join();  // the program's own time limit ends it when the box never came
    EXPECT_TRUE(shown) << run.output;
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(run.output.find("[gui] start refused: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(s.configPath() + ".lock"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("OnInit"), std::string::npos) << run.output;
    EXPECT_EQ(s.config(), before);
}

TEST(GuiInstance, StartsOnDifferentConfigurationsRunSideBySide) {
    GuiSession a, b;
    REQUIRE_DISPLAY(a);
    for (GuiSession* s : {&a, &b}) {
        s->writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"800\" window_h=\"500\"", ONE_CAMERA);
        ASSERT_TRUE(s->start());
    }
    for (GuiSession* s : {&a, &b}) ASSERT_TRUE(s->waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s->log();
    for (GuiSession* s : {&a, &b}) {
        EXPECT_TRUE(alive(s->programPid()));
        EXPECT_EQ(s->log().find("already running"), std::string::npos) << s->log();
    }
    for (GuiSession* s : {&a, &b}) {
        ASSERT_TRUE(s->waitForWindow("Halvorine Vivuvoz", true, STARTUP_WAIT));
        ASSERT_TRUE(s->key("alt+F4"));
        ASSERT_TRUE(s->waitForExit()) << s->log();
    }
}

// Each signal closes the window the normal way: the placement the user gave
// the window is what the file holds afterwards, also with a dialog open.
TEST(GuiInstance, TerminationSignalsCloseTheWindowAndSaveItsPlacement) {
    struct Case {
        int signal;
        const char* name;
        bool dialogOpen;  // the Options dialog is shown when the signal comes
        int x, y, w, h;
    };
    const Case cases[] = {
        {SIGTERM, "SIGTERM", false, 200, 150, 900, 600},
        {SIGINT, "SIGINT", false, 120, 90, 880, 560},
        {SIGHUP, "SIGHUP", false, 40, 30, 940, 620},
        {SIGTERM, "SIGTERM", true, 210, 160, 860, 580},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.dialogOpen ? " with a dialog" : ""));
        GuiSession s;
        REQUIRE_DISPLAY(s);
        s.writeConfig("window_x=\"60\" window_y=\"40\" window_w=\"1000\" window_h=\"640\" open_tabs=\"all\"", ONE_CAMERA);
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s.log();
        ASSERT_TRUE(s.waitForWindow("Halvorine Vivuvoz", true, STARTUP_WAIT));
        const std::string id = s.windowId();
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(s.xdotool("windowmove --sync " + id + " " + std::to_string(c.x) + " " + std::to_string(c.y)));
        ASSERT_TRUE(s.xdotool("windowsize --sync " + id + " " + std::to_string(c.w) + " " + std::to_string(c.h)));
        // The grid is the window less the 180-pixel sidebar: once it is laid out at
        // the new width, the program has seen the move and the resize.
        ASSERT_TRUE(s.waitForLog("area=" + std::to_string(c.w - 180) + "x", STARTUP_WAIT)) << s.log();
        if (c.dialogOpen) {
            ASSERT_TRUE(s.key("alt+f"));
            ASSERT_TRUE(s.xdotool("key --clearmodifiers o"));
            ASSERT_TRUE(s.waitForWindow("Options")) << s.log();
        }
        ASSERT_EQ(kill(s.programPid(), c.signal), 0);
        ASSERT_TRUE(s.waitForExit()) << s.log();
        EXPECT_NE(s.log().find(std::string("[gui] ") + c.name + ": closing the window"), std::string::npos) << s.log();
        const std::string saved = s.config();
        EXPECT_EQ(attributeOf(saved, "Settings", "window_x"), std::to_string(c.x)) << s.log();
        EXPECT_EQ(attributeOf(saved, "Settings", "window_y"), std::to_string(c.y));
        EXPECT_EQ(attributeOf(saved, "Settings", "window_w"), std::to_string(c.w));
        EXPECT_EQ(attributeOf(saved, "Settings", "window_h"), std::to_string(c.h));
    }
}

// The program as the first client of a fresh X server (each session starts its
// own): the check that the display opens must not leave the server without
// clients for a moment, or the server resets and the toolkit fails to start.
TEST(GuiInstance, StartsAsTheFirstClientOfAFreshServer) {
    // Six at a time, twice: starting side by side is what made the reset's
    // moment likely to be met (8 of 24 starts failed before).
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<GuiSession>> sessions;
        for (int i = 0; i < 6; ++i) {
            sessions.push_back(std::make_unique<GuiSession>());
            GuiSession& s = *sessions.back();
            REQUIRE_DISPLAY(s);
            s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"800\" window_h=\"600\"", ONE_CAMERA);
            ASSERT_TRUE(s.start());
        }
        for (size_t i = 0; i < sessions.size(); ++i) {
            GuiSession& s = *sessions[i];
            SCOPED_TRACE("round " + std::to_string(round) + ", program " + std::to_string(i));
            EXPECT_TRUE(s.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s.log();
            EXPECT_EQ(s.log().find("wxEntry returned -1"), std::string::npos) << s.log();
        }
    }
}

TEST(GuiInstance, WithoutADisplayOneLineSaysSoAndTheExitCodeIsOne) {
    TempDir dir;
    struct Case {
        const char* env;
        const char* line;
    };
    const Case cases[] = {
        {"-u DISPLAY", "cannot open display: DISPLAY is not set"},
        {"DISPLAY=:54321", "cannot open display \":54321\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        const ProgramRun run = runProgram(std::string(c.env) + " APPDATA=" + dir.path(), dir.path() + "/out.txt");
        EXPECT_EQ(run.code, 1) << run.output;
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("ssert"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Gtk-"), std::string::npos) << run.output;
    }
}
