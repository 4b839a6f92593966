// Start-up of the core through coreMain and the recording bridge, each run in
// a forked child (startup_harness.h).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/config/config_reader.h"
#include "core/core_main.h"
#include "core/core_state.h"
#include "platform/paths.h"
#include "tests/config/startup_harness.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_bridge.h"

namespace {
// A lowercase version-4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
const std::regex kGuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
}  // namespace

// Without a file, start-up writes a default one with one sample camera "Camera 1", gives it a
// generated id at once, and creates the folder at 0700 and the file at 0600.
TEST(CoreStartup, FirstStartWritesTheDefaultFileWithIds) {
    TempDir dir;
    runInChild([&] {
        auto run = startCore(dir.path());
        const std::string path = configFile(dir.path());
        EXPECT_EQ(run->code, 0);
        ASSERT_TRUE(RecordingBridge::instance().guiRunCalled);
        EXPECT_TRUE(RecordingBridge::instance().hasLog("[core] config file: " + path));
        EXPECT_TRUE(RecordingBridge::instance().hasLog("[core] gui_run returned 0"));
        EXPECT_FALSE(RecordingBridge::instance().hasLog("config load failed"));
        EXPECT_STREQ(run->state.config_path, path.c_str());
        ASSERT_EQ(run->state.camera_count, 1);
        EXPECT_STREQ(run->state.cameras[0].name, "Camera 1");
        EXPECT_EQ(run->state.cameras[0].connect, 1);
        EXPECT_EQ(run->state.window_screen, -1);
        EXPECT_TRUE(std::regex_match(run->state.cameras[0].id, kGuid)) << run->state.cameras[0].id;
        // The id pass rewrote the file at once, without the comment.
        std::string saved = readWholeFile(path);
        // The file on disk is the id-bearing rewrite, not the first default text with its comment.
        EXPECT_EQ(saved.find("<!--"), std::string::npos);
        auto doc = parseConfig(saved);
        ASSERT_TRUE(doc.ok());
        ASSERT_EQ(doc->cameras.size(), 1u);
        EXPECT_EQ(doc->cameras[0].id, run->state.cameras[0].id);
        struct stat st {};
        ASSERT_EQ(stat((dir.path() + "/HalvorineVivuvoz").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    });
}

// 130 cameras in order, then two more with the id "dup" (132 in all), and a 2x2 layout; only the
// first 128 in document order may be loaded.
TEST(CoreStartup, KeepsTheFirst128CamerasAndResolvesLayoutCells) {
    TempDir dir;
    std::string text = "<HalvorineVivuvoz version=\"1.0\">\n";
    for (int i = 0; i < 130; ++i)
        text += "<Camera id=\"" + std::string(i == 5 ? "dup" : i == 129 ? "late" : i == 3 ? "" : "c" + std::to_string(i)) +
                "\" host=\"10.0.0." + std::to_string(i) + "\" ptz_protocol=\"dahua\"/>\n";
    text += "<Camera id=\"dup\" host=\"never\"/>\n";  // beyond the limit anyway
    text += "<Layout id=\"L\" name=\"Main\" rows=\"2\" cols=\"2\">"
            "<Cell x=\"0\" y=\"0\" camera=\"dup\"/><Cell x=\"1\" y=\"0\" camera=\"late\"/>"
            "<Cell x=\"0\" y=\"1\" camera=\"c7\" stream=\"2\"/><Cell x=\"1\" y=\"1\"/></Layout>\n";
    text += "<Camera id=\"dup\" host=\"second\"/>\n</HalvorineVivuvoz>\n";
    // The 5th camera and a later one share the id "dup"; a layout cell names it.
    writeConfigFile(dir.path(), text);
    runInChild([&] {
        auto run = startCore(dir.path());
        EXPECT_EQ(run->code, 0);
        ASSERT_EQ(run->state.camera_count, 128);
        EXPECT_STREQ(run->state.cameras[127].host, "10.0.0.127");
        EXPECT_EQ(run->state.cameras[0].ptz_protocol, 2);
        // The empty id is replaced by a generated one.
        EXPECT_TRUE(std::regex_match(run->state.cameras[3].id, kGuid));  // given at start-up
        ASSERT_EQ(run->layouts.size(), 1u);
        const LayoutRecord& l = run->layouts[0];
        EXPECT_STREQ(l.name, "Main");
        ASSERT_EQ(l.cell_count, 4);
        // "dup" resolves to index 5, its first holder; both later "dup" cameras lie beyond the
        // 128.
        EXPECT_EQ(l.cells[0].camera_index, 5);
        EXPECT_STREQ(l.cells[1].camera, "late");
        EXPECT_EQ(l.cells[1].camera_index, -1);  // the 130th camera is not in the state
        EXPECT_EQ(l.cells[2].camera_index, 7);
        EXPECT_EQ(l.cells[2].stream, 2);
        // A cell with no camera attribute ends with camera_index -1 and stream -1.
        EXPECT_EQ(l.cells[3].camera_index, -1);
        EXPECT_EQ(l.cells[3].stream, -1);
        // Four cameras do not fit: the file is kept aside whole and not rewritten
        // at start-up, so the id given to the 4th camera lives in memory only.
        EXPECT_TRUE(RecordingBridge::instance().hasLog("holds 132 cameras, more than the 128 this program holds; 4 not loaded"));
        EXPECT_EQ(readWholeFile(configFile(dir.path())), text);
        EXPECT_EQ(readWholeFile(configFile(dir.path()) + ".bad"), text);
    });
}

// 4 MiB of spaces plus the tags puts the file just over the read limit, so it is rejected whole;
// start-up goes on with defaults and no path to save to.
TEST(CoreStartup, OversizedFileIsNeverOverwritten) {
    TempDir dir;
    std::string text = "<HalvorineVivuvoz><Camera id=\"a\" host=\"h\"/>";
    text += std::string(4 * 1024 * 1024, ' ');
    text += "</HalvorineVivuvoz>";
    writeConfigFile(dir.path(), text);
    runInChild([&] {
        auto run = startCore(dir.path());
        const std::string path = configFile(dir.path());
        EXPECT_EQ(run->code, 0);
        auto& bridge = RecordingBridge::instance();
        EXPECT_TRUE(bridge.hasLog("[core] config load failed (StreamTooLong), using built-in defaults"));
        // The copy has the same limit as the read: without a copy this run never saves.
        EXPECT_TRUE(bridge.hasLog("could not be copied to " + path + ".bad (StreamTooLong); settings will not be saved"));
        // No cameras, unlike a first start without any file, which gets the one sample camera.
        EXPECT_EQ(run->state.camera_count, 0);
        EXPECT_EQ(run->state.window_screen, -1);
        EXPECT_STREQ(run->state.config_path, "");
        EXPECT_EQ(readWholeFile(path), text);
        EXPECT_FALSE(exists(path + ".bad"));
        EXPECT_TRUE(run->layouts.empty());
    });
}

// A directory at the file's path makes the load fail with IsDir; no copy can be made, so this run
// gets no path to save to.
TEST(CoreStartup, UncopyableFileIsNeverOverwritten) {
    TempDir dir;
    // A folder where the file should be: it cannot be read or copied, so this run must not save.
    ASSERT_TRUE(makeFolders(configFile(dir.path())).ok());
    runInChild([&] {
        auto run = startCore(dir.path());
        auto& bridge = RecordingBridge::instance();
        EXPECT_TRUE(bridge.hasLog("[core] config load failed (IsDir), using built-in defaults"));
        EXPECT_TRUE(bridge.hasLog("could not be copied to"));
        EXPECT_STREQ(run->state.config_path, "");
        EXPECT_EQ(run->state.camera_count, 0);
    });
}

TEST(CoreStartup, OverlongConfigPathRunsWithoutSaving) {
    TempDir dir;
    std::string base = dir.path();
    while (base.size() < 1100) base += "/" + std::string(100, 'd');
    runInChild([&] {
        auto run = startCore(base);
        EXPECT_TRUE(RecordingBridge::instance().hasLog("settings will not be saved"));
        EXPECT_STREQ(run->state.config_path, "");
        EXPECT_EQ(run->state.camera_count, 1);  // the default file's sample camera, not written
        EXPECT_FALSE(exists(configFile(base)));
    });
}

TEST(CoreStartup, ExitCodes) {
    struct Case {
        int gui;
        int exit;
    } cases[] = {{0, 0}, {3, 3}, {-1, 1}, {256, 1}};
    for (const Case& c : cases) {
        TempDir dir;
        // An empty root element, the smallest file that loads.
        writeConfigFile(dir.path(), "<HalvorineVivuvoz/>");
        runInChild([&] {
            auto run = startCore(dir.path(), c.gui);
            EXPECT_EQ(run->code, c.exit) << c.gui;
            EXPECT_TRUE(RecordingBridge::instance().hasLog("[core] gui_run returned " + std::to_string(c.gui)));
        });
    }
}

// Cannot use runInChild, since the child must die of the signal: it forks by hand, sends stderr
// into a pipe and raises SIGILL inside gui_run, and the parent reads stderr until end of file and
// checks both the cause of death and the crash line.
TEST(CoreStartup, FatalSignalWritesACrashLine) {
    TempDir dir;
    writeConfigFile(dir.path(), "<HalvorineVivuvoz/>");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        // The child only writes into the pipe, so it closes the read end.
        close(fds[0]);
        setenv("APPDATA", dir.path().c_str(), 1);
        RecordingBridge::instance().reset();
        RecordingBridge::instance().runHook = [](const CoreCallbacks&, const StateSnapshot&) {
            raise(SIGILL);
            return 0;
        };
        char name[] = "halvorine-vivuvoz";
        char* argv[] = {name, nullptr};
        coreMain(1, argv);
        // Reached only if SIGILL did not end the child, and then the parent's WIFSIGNALED check
        // fails.
        _exit(0);
    }
    // With its own write end closed, the parent's read sees end of file once the child is gone.
    close(fds[1]);
    std::string err;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGILL);
    EXPECT_NE(err.find("[core] main: entry\n"), std::string::npos) << err;
    // 4 is SIGILL's number on Linux.
    EXPECT_NE(err.find("PANIC: fatal signal 4 at 0x"), std::string::npos) << err;
}

// Run twice: when gui_run returns without quitting, the one camera object is freed before coreMain
// returns; when the GUI called on_quit, the quitting flag is set and the object is left alive.
TEST(CoreStartup, ShutdownFreesCamerasUnlessTheGuiQuitTheCore) {
    for (bool quit : {false, true}) {
        TempDir dir;
        writeConfigFile(dir.path(), "<HalvorineVivuvoz><Camera id=\"a\" host=\"127.0.0.1\" connect=\"0\"/></HalvorineVivuvoz>");
        runInChild([&] {
            setenv("APPDATA", dir.path().c_str(), 1);
            auto& bridge = RecordingBridge::instance();
            bridge.reset();
            int objectsDuringRun = -1;
            bridge.runHook = [&](const CoreCallbacks& cb, const StateSnapshot&) {
                // Counted inside gui_run, while the single configured camera exists.
                objectsDuringRun = cameraObjectCount();
                if (quit) cb.on_quit(nullptr);
                return 0;
            };
            char name[] = "halvorine-vivuvoz";
            char* argv[] = {name, nullptr};
            EXPECT_EQ(coreMain(1, argv), 0);
            EXPECT_EQ(objectsDuringRun, 1);
            EXPECT_EQ(coreState().quitting.load(), quit);
            EXPECT_EQ(cameraObjectCount(), quit ? 1 : 0) << "quit " << quit;
        });
    }
}
