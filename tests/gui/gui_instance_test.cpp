// The program among other programs: a second start on the same configuration,
// starts on different configurations, termination signals, no display.
#include <cctype>
#include <dirent.h>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/single_instance.h"
#include "tests/gui/gui_session.h"
#include "tests/support/command_output.h"
#include "tests/support/eventually.h"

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

const char* const FOUR_CAMERAS =
    "  <Camera id=\"11111111-1111-4111-8111-111111111111\" name=\"A\" host=\"127.0.0.1\" onvif_port=\"9\" />\n"
    "  <Camera id=\"22222222-2222-4222-8222-222222222222\" name=\"B\" host=\"127.0.0.1\" onvif_port=\"9\" />\n"
    "  <Camera id=\"33333333-3333-4333-8333-333333333333\" name=\"C\" host=\"127.0.0.1\" onvif_port=\"9\" />\n"
    "  <Camera id=\"44444444-4444-4444-8444-444444444444\" name=\"D\" host=\"127.0.0.1\" onvif_port=\"9\" />\n";

// Waits until the file holds text (false at the time-out, or at once when it holds stop).
bool waitForText(const std::string& path, const std::string& text, std::chrono::milliseconds timeout,
                 const std::string& stop = "") {
    bool found = false;
    eventually([&] {
        const std::string now = readWholeFile(path);
        found = now.find(text) != std::string::npos;
        return found || (!stop.empty() && now.find(stop) != std::string::npos);
    }, timeout);
    return found;
}

// The lowest descriptor number the process has free.
std::set<int> openDescriptors(pid_t pid) {
    std::set<int> used;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) used.insert(std::atoi(entry->d_name));
        closedir(dir);
    }
    return used;
}

// The lowest descriptor number the process has free, once its descriptors
// have stayed the same for a second (a program still starting up opens and
// closes some: a number freed after the reading would let an accept through).
int settledLowestFreeDescriptor(pid_t pid) {
    std::set<int> used = openDescriptors(pid);
    for (int tries = 0; tries < 30; ++tries) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::set<int> now = openDescriptors(pid);
        if (now == used) break;
        used = std::move(now);
    }
    int free = 0;
    while (used.count(free)) ++free;
    return free;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// Log lines of one paced kind: how many lines, and how many events they tell
// (one per line with `first` in it, plus each "(N more" or "N more" count).
struct LogTally {
    long lines = 0;
    long told = 0;
};

LogTally tallyLines(const std::string& log, const std::string& prefix, const std::string& countOnly = "",
                    const std::string& first = "bringing the window forward") {
    LogTally tally;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(prefix) == std::string::npos) continue;
        const bool told = line.find(first) != std::string::npos;
        const bool counted = line.find(" more ") != std::string::npos;
        if (!told && !(counted && (countOnly.empty() || line.find(countOnly) != std::string::npos))) continue;
        ++tally.lines;
        if (told) ++tally.told;
        if (counted) {
            const size_t more = line.find(" more ");
            size_t digits = more;
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(line[digits - 1]))) --digits;
            tally.told += std::stol(line.substr(digits, more - digits));
        }
    }
    return tally;
}

// A start that found the first copy running: it asked that copy to come
// forward and ran nothing of its own.
void expectBroughtForward(const ProgramRun& second) {
    EXPECT_EQ(second.code, 0) << second.output;
    EXPECT_NE(second.output.find("its window was asked to come forward"), std::string::npos) << second.output;
}

// A change made in the first copy after the other starts (captions on) is
// what the file keeps once it closes.
void expectTheFirstCopysChangeKept(GuiSession& s) {
    ASSERT_TRUE(s.waitForWindow("Halvorine Vivuvoz", true, STARTUP_WAIT));
    ASSERT_TRUE(s.key("ctrl+b"));
    ASSERT_TRUE(s.key("alt+F4"));
    ASSERT_TRUE(s.waitForExit()) << s.log();
    EXPECT_EQ(attributeOf(s.config(), "Settings", "show_captions"), "1") << s.config();
}
}  // namespace

TEST(GuiInstance, ASecondStartOnTheSameConfigurationRaisesTheFirstAndUndoesNothing) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig("show_captions=\"0\" window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"640\" open_tabs=\"all\"",
                  ONE_CAMERA);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s.log();

    const ProgramRun second = runProgram("DISPLAY=" + s.display() + " APPDATA=" + s.appData(), s.appData() + "/second.txt");
    expectBroughtForward(second);
    EXPECT_TRUE(s.waitForLog("[gui] another start on this configuration: bringing the window forward")) << s.log();
    ASSERT_TRUE(alive(s.programPid()));

    expectTheFirstCopysChangeKept(s);
    EXPECT_EQ(attributeOf(s.config(), "Camera", "name"), "Front Door");
}

// The lock file deleted under the running copy (a tidied runtime folder): a
// start right then, and one after the copy has taken its file again, both
// bring the window forward; neither runs beside it.
TEST(GuiInstance, StartsAfterTheLockFileWasRemovedDoNotRunBesideTheFirst) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    TempDir runtime;
    s.addEnv("XDG_RUNTIME_DIR=" + runtime.path());
    s.writeConfig("show_captions=\"0\" window_x=\"0\" window_y=\"0\" window_w=\"1000\" window_h=\"640\"", ONE_CAMERA);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s.log();
    const std::string locks = runtime.path() + "/halvorine-vivuvoz";
    const std::string env = "DISPLAY=" + s.display() + " APPDATA=" + s.appData() + " XDG_RUNTIME_DIR=" + runtime.path();

    for (const bool retaken : {false, true}) {
        SCOPED_TRACE(retaken ? "after the first took its file again" : "right after the removal");
        ASSERT_EQ(std::system(("rm -f '" + locks + "'/*.lock").c_str()), 0);
        if (retaken) {
            ASSERT_TRUE(s.waitForLog("was gone or replaced: made and taken again")) << s.log();
        }
        const ProgramRun second = runProgram(env, s.appData() + "/second.txt");
        expectBroughtForward(second);
        EXPECT_EQ(second.output.find("OnInit"), std::string::npos) << second.output;
        ASSERT_TRUE(alive(s.programPid()));
    }
    expectTheFirstCopysChangeKept(s);
}

// A start right after the running copy was told to end (SIGTERM) runs once
// that copy has gone, instead of being refused; and so does one after its
// window has gone while the process may still be ending.
TEST(GuiInstance, AStartRightAfterSigtermRuns) {
    for (const bool waitForWindowGone : {false, true}) {
        SCOPED_TRACE(waitForWindowGone ? "after the window went" : "at once");
        GuiSession s;
        REQUIRE_DISPLAY(s);
        s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"800\" window_h=\"500\"", FOUR_CAMERAS);
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(s.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s.log();
        ASSERT_TRUE(s.waitForWindow("Halvorine Vivuvoz", true, STARTUP_WAIT));
        ASSERT_EQ(kill(s.programPid(), SIGTERM), 0);
        if (waitForWindowGone) {
            ASSERT_TRUE(s.waitForWindow("Halvorine Vivuvoz", false, STARTUP_WAIT));
        }
        ChildProcess next;
        const std::string out = s.appData() + "/next.txt";
        ASSERT_TRUE(next.start({"sh", "-c", "exec env DISPLAY=" + s.display() + " APPDATA=" + s.appData() +
                                                " NO_AT_BRIDGE=1 " HV_PROGRAM " >'" + out + "' 2>&1"}));
        ASSERT_TRUE(s.waitForExit()) << s.log();
        const bool started = waitForText(out, "[gui] OnInit: done", STARTUP_WAIT);
        EXPECT_TRUE(started) << readWholeFile(out);
        EXPECT_EQ(readWholeFile(out).find("start refused"), std::string::npos) << readWholeFile(out);
        if (started) {
            ASSERT_TRUE(s.waitForWindow("Halvorine Vivuvoz", true, STARTUP_WAIT));
            ASSERT_TRUE(s.key("alt+F4"));
            const int status = next.waitForEnd(std::chrono::seconds(30));
            EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << readWholeFile(out);
        }
    }
}

// Many starts at once: each is answered, and the log says so in at most one
// line a second, with the rest counted.
TEST(GuiInstance, AFloodOfStartsIsAnsweredWithBoundedLogLines) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"800\" window_h=\"500\"", ONE_CAMERA);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s.log();

    constexpr int kStarts = 400;
    const auto began = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<RaiseRequest>> asks;
    for (int i = 0; i < kStarts; ++i) {
        asks.push_back(std::make_unique<RaiseRequest>(s.configPath()));
        asks.back()->wait(0);  // connects and asks
    }
    int answered = 0;
    eventually([&] {  // round after round over the starts still waiting
        for (auto& ask : asks) {
            if (ask && ask->wait(1) == RaiseRequest::Answer::Answered) {
                ask.reset();
                ++answered;
            }
        }
        return answered == kStarts;
    }, std::chrono::seconds(60));
    EXPECT_EQ(answered, kStarts);
    // Every start is told, as a line or in a count, once the counts are flushed.
    const std::string line = "[gui] another start on this configuration: ";
    LogTally tally;
    EXPECT_TRUE(eventually([&] {
        tally = tallyLines(s.log(), line);
        return tally.told >= kStarts;
    }, std::chrono::seconds(30))) << s.log();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
    EXPECT_LE(tally.told, kStarts + kStarts / 50) << s.log();  // a reconnected start may be told twice
    EXPECT_LE(tally.lines, seconds.count() + 2) << s.log();
    ASSERT_TRUE(alive(s.programPid()));
}

// The running program out of file descriptors when a start comes: it stops
// watching for a while after each failed accept instead of trying again at
// once (counted from its log: each failure is told, as a line or in a count),
// and answers the start once descriptors are free again.
TEST(GuiInstance, AStartWhileOutOfDescriptorsBacksOffAndIsAnsweredLater) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"800\" window_h=\"500\"", ONE_CAMERA);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s.log();
    const std::string pid = std::to_string(s.programPid());
    const std::string soft = trimmed(commandOutput("prlimit --pid " + pid + " --nofile --raw --noheadings -o SOFT"));
    ASSERT_FALSE(soft.empty());

    // Every descriptor number below the limit is in use (the loop's poll still
    // has room for its few descriptors).
    const int lowestFree = settledLowestFreeDescriptor(s.programPid());
    ASSERT_GE(lowestFree, 8);
    struct RestoreLimit {
        std::string command;
        ~RestoreLimit() { (void)!std::system(command.c_str()); }
    } restore{"prlimit --pid " + pid + " --nofile=" + soft + ": 2>/dev/null"};
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system(("prlimit --pid " + pid + " --nofile=" + std::to_string(lowestFree) + ":").c_str()), 0);
    RaiseRequest ask(s.configPath());
    EXPECT_EQ(ask.wait(0), RaiseRequest::Answer::Waiting);
    ASSERT_TRUE(s.waitForLog("cannot take a later start's request (Too many open files)")) << s.log();
    std::this_thread::sleep_for(std::chrono::seconds(3));  // several back-offs' worth
    ASSERT_EQ(std::system(("prlimit --pid " + pid + " --nofile=" + soft + ":").c_str()), 0);
    RaiseRequest::Answer answer = RaiseRequest::Answer::Waiting;
    for (int attempt = 0; attempt < 300 && answer == RaiseRequest::Answer::Waiting; ++attempt) answer = ask.wait(100);
    EXPECT_EQ(answer, RaiseRequest::Answer::Answered) << ask.why();
    ASSERT_TRUE(s.waitForLog("[gui] another start on this configuration: bringing the window forward")) << s.log();
    std::this_thread::sleep_for(std::chrono::seconds(3));  // any count still untold is flushed
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
    const LogTally failures = tallyLines(s.log(), "[gui] single instance: ", "could not be taken",
                                         "cannot take a later start's request");
    EXPECT_GE(failures.told, 2) << s.log();
    EXPECT_LE(failures.told, seconds.count() + 2) << s.log();
    ASSERT_TRUE(alive(s.programPid()));
}

// A configuration folder on read-only media: the program starts (the lock
// lives in the runtime folder) and says that settings will not be saved.
TEST(GuiInstance, AReadOnlyConfigurationFolderStillStarts) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    if (geteuid() != 0 || std::system(("mount -t tmpfs -o size=1m tmpfs '" + s.dataDir() + "'").c_str()) != 0)
        GTEST_SKIP() << "needs root to mount a read-only folder";
    struct Unmount {
        std::string path;
        ~Unmount() { (void)!std::system(("umount -l '" + path + "'").c_str()); }
    } unmount{s.dataDir()};
    s.writeConfig("window_x=\"0\" window_y=\"0\" window_w=\"800\" window_h=\"500\"", ONE_CAMERA);
    const std::string before = s.config();
    ASSERT_EQ(std::system(("mount -o remount,ro '" + s.dataDir() + "'").c_str()), 0);

    ChildProcess program;
    const std::string out = s.appData() + "/out.txt";
    ASSERT_TRUE(program.start({"sh", "-c", "exec env DISPLAY=" + s.display() + " APPDATA=" + s.appData() +
                                               " NO_AT_BRIDGE=1 " HV_PROGRAM " >'" + out + "' 2>&1"}));
    const bool started = waitForText(out, "[gui] OnInit: done", STARTUP_WAIT, "start refused");
    EXPECT_TRUE(started) << readWholeFile(out);
    EXPECT_NE(readWholeFile(out).find("settings will not be saved"), std::string::npos) << readWholeFile(out);
    if (!started) {
        s.keyTo("Halvorine Vivuvoz", "Return");  // the refusal's message box
    } else {
        ASSERT_TRUE(s.waitForWindow("Halvorine Vivuvoz", true, STARTUP_WAIT));
        ASSERT_TRUE(s.key("alt+F4"));
    }
    const int status = program.waitForEnd(std::chrono::seconds(30));
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << readWholeFile(out);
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

// Started with standard error (or all three standard streams) closed, as some
// launchers and services do: the log file does not become standard error, and
// each line is in it once.
TEST(GuiInstance, StartedWithStandardStreamsClosedEachLogLineIsInTheLogOnce) {
    const char* const closings[] = {"</dev/null >/dev/null 2>&-", "<&- >&- 2>&-"};
    for (const char* closed : closings) {
        SCOPED_TRACE(closed);
        TempDir dir;
        const std::string command = "env -u DISPLAY APPDATA=" + dir.path() + " NO_AT_BRIDGE=1 timeout -s KILL 120 " +
                                    HV_PROGRAM + " " + closed;
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::string log = readWholeFile(dir.path() + "/HalvorineVivuvoz/halvorine-vivuvoz.log");
        for (const char* line : {"[core] main: entry", "cannot open display: DISPLAY is not set"}) {
            size_t count = 0;
            for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
            EXPECT_EQ(count, 1u) << line << "\n" << log;
        }
    }
}

// Standard error a pipe nobody reads (a pager nobody scrolls, a stalled log
// collector): the pipe is full before the window is resized 200 times, and
// the window still lays out every size, opens a dialog and ends on SIGTERM.
TEST(GuiInstance, AStandardErrorNobodyReadsHoldsNeitherTheWindowNorItsEnd) {
    GuiSession s;
    REQUIRE_DISPLAY(s);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    struct Closer {
        int* ends;
        ~Closer() {
            close(ends[0]);
            close(ends[1]);
        }
    } closer{ends};
    s.standardErrorTo(ends[1]);
    s.writeConfig("window_x=\"60\" window_y=\"40\" window_w=\"1000\" window_h=\"640\" open_tabs=\"all\"", FOUR_CAMERAS);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << s.log();
    ASSERT_TRUE(s.waitForWindow("Halvorine Vivuvoz", true, STARTUP_WAIT));
    // Fills what is left of the pipe through a second opening of it, so the
    // program's own end keeps its blocking mode.
    const int filler = open(("/proc/self/fd/" + std::to_string(ends[1])).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    while (write(filler, "x", 1) > 0) {
    }
    close(filler);

    const std::string id = s.windowId();
    ASSERT_FALSE(id.empty());
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(s.xdotool("windowsize " + id + " " + std::to_string(700 + (i % 40) * 5) + " 600"));
    ASSERT_TRUE(s.xdotool("windowsize --sync " + id + " 1111 600"));
    // The grid is the window less the 180-pixel sidebar.
    ASSERT_TRUE(s.waitForLog("area=931x", STARTUP_WAIT)) << s.log();
    ASSERT_TRUE(s.key("alt+f"));
    ASSERT_TRUE(s.xdotool("key --clearmodifiers o"));
    ASSERT_TRUE(s.waitForWindow("Options", true, STARTUP_WAIT)) << s.log();
    ASSERT_EQ(kill(s.programPid(), SIGTERM), 0);
    EXPECT_TRUE(s.waitForExit()) << s.log();
}
