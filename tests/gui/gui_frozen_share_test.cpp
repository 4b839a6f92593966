// The program ending while a share it writes to stops answering (a hung
// network file system, here a FUSE file system frozen by the test): the
// window goes at once, and the process that the kernel still holds keeps no
// later start out.
// - Standard error is a file on the share: the copy lingers in its write, and
//   a new start on the same configuration runs beside it.
// - The configuration folder is on the share: the last save is given up, the
//   marker that tells the next start goes to the runtime folder, the given-up
//   save never lands once the share answers again, and the next start tells it.
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/gui/gui_session.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/freezing_share.h"

namespace {
using namespace std::chrono_literals;

#define REQUIRE_SHARE_AND_DISPLAY(share, session)                                                   \
    if (!(share).ready()) GTEST_SKIP() << "no FUSE file system can be mounted here";              \
    if (!(session).displayReady()) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests"

constexpr auto STARTUP_WAIT = 90s;  // a busy machine can take long to start the program

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool hasText(const std::string& path, const std::string& text) {
    return readWholeFile(path).find(text) != std::string::npos;
}

// A start on another session's configuration and runtime folder.
void sameConfiguration(GuiSession& later, const std::string& appData, const std::string& runtime) {
    later.addEnv("APPDATA=" + appData);
    later.addEnv("XDG_RUNTIME_DIR=" + runtime);
}
}  // namespace

TEST(GuiFrozenShare, AStandardErrorOnAShareThatStopsAnsweringKeepsNoLaterStartOut) {
    FreezingShare share;
    TempDir runtime;
    GuiSession first;
    REQUIRE_SHARE_AND_DISPLAY(share, first);
    first.addEnv("XDG_RUNTIME_DIR=" + runtime.path());
    const int errors = open((share.path() + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errors, 0);
    first.standardErrorTo(errors);
    ASSERT_TRUE(first.start());
    close(errors);
    ASSERT_TRUE(first.waitForLog("[gui] OnInit: done", STARTUP_WAIT)) << first.log();

    share.freeze();
    ASSERT_EQ(kill(first.programPid(), SIGTERM), 0);  // its line about the signal already waits on the share
    ASSERT_TRUE(first.waitForLog("[core] gui_run returned"));

    GuiSession second;
    sameConfiguration(second, first.appData(), runtime.path());
    ASSERT_TRUE(second.start());
    EXPECT_TRUE(eventually([&] { return countOf(first.log(), "[gui] OnInit: done") == 2; }, STARTUP_WAIT))
        << first.log();
    EXPECT_EQ(first.log().find("start refused"), std::string::npos) << first.log();

    share.thaw();
    EXPECT_TRUE(first.waitForExit(60s));
    ASSERT_EQ(kill(second.programPid(), SIGTERM), 0);
    EXPECT_TRUE(second.waitForEndWithoutError(60s));
}

TEST(GuiFrozenShare, AConfigurationFolderThatStopsAnsweringAtQuitIsToldAtTheNextStart) {
    FreezingShare share;
    TempDir runtime;
    GuiSession first;
    REQUIRE_SHARE_AND_DISPLAY(share, first);
    const std::string folder = share.backing() + "/HalvorineVivuvoz";  // the share's files, seen from outside it
    const std::string config = folder + "/halvorine-vivuvoz.xml";
    const std::string log = folder + "/halvorine-vivuvoz.log";
    sameConfiguration(first, share.path(), runtime.path());
    const std::string errors = runtime.path() + "/stderr.txt";
    const int errorsFd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errorsFd, 0);
    first.standardErrorTo(errorsFd);
    ASSERT_TRUE(first.start());
    close(errorsFd);
    ASSERT_TRUE(eventually([&] { return hasText(log, "[gui] OnInit: done"); }, STARTUP_WAIT)) << readWholeFile(log);
    const std::string before = readWholeFile(config);
    ASSERT_FALSE(before.empty());

    share.freeze();
    ASSERT_EQ(kill(first.programPid(), SIGTERM), 0);  // the window's placement is the last save
    const std::string markers = runtime.path() + "/halvorine-vivuvoz";
    EXPECT_TRUE(eventually([&] {
        for (const std::string& name : folderNames(markers))
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".unsaved") == 0) return true;
        return false;
    }, 60s)) << readWholeFile(errors);
    EXPECT_TRUE(eventually([&] { return hasText(errors, "did not answer before the program ended"); }, 30s))
        << readWholeFile(errors);

    share.thaw();
    EXPECT_TRUE(first.waitForEndWithoutError(60s));
    EXPECT_EQ(readWholeFile(config), before);  // the save given up did not land when the share came back

    GuiSession second;
    sameConfiguration(second, share.path(), runtime.path());
    ASSERT_TRUE(second.start());
    EXPECT_TRUE(eventually([&] { return hasText(log, "The last settings change before the previous exit was not saved"); },
                           STARTUP_WAIT))
        << readWholeFile(log);
    for (const std::string& name : folderNames(markers)) EXPECT_EQ(name.find(".unsaved"), std::string::npos) << name;
    for (const std::string& name : folderNames(folder)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    ASSERT_EQ(kill(second.programPid(), SIGTERM), 0);
    EXPECT_TRUE(second.waitForEndWithoutError(60s));
}
