// The file-manager layer against a stand-in on a private session bus
// (dbus-run-session): which calls it makes, in which order, and what it
// reports; paths it must not pass on.
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_manager.h"
#include "tests/support/child_process.h"

namespace {
using namespace std::chrono_literals;

// What the callback reported. It starts as Failed with no detail until a reply is stored.
struct Reply {
    FileManagerOutcome outcome = FileManagerOutcome::Failed;
    std::string detail;
};

// Runs the GLib main context until the answer comes (bounded).
std::optional<Reply> show(const std::string& item, const std::string& folder) {
    std::optional<Reply> got;
    // got is captured by reference, so show must not return before the callback runs or the wait
    // ends. On time-out it returns an empty optional.
    fileManagerShow(item, folder, [&](FileManagerOutcome o, const std::string& d) { got = Reply{o, d}; });
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!got && std::chrono::steady_clock::now() < end) {
        // Each iteration dispatches without blocking; when nothing was dispatched it sleeps 2 ms
        // rather than spin.
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    return got;
}

class FileManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fm = new ChildProcess;
        std::string address;
        if (fm->start({"dbus-run-session", "--", systemPython(), HV_KEEPING_TEST_DIR "/fake_file_manager.py"}) &&
            fm->waitForLine("BUS ", &address, 20s) && fm->waitForLine("READY", nullptr, 20s))
            setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    static void TearDownTestSuite() {
        if (fm->pid() > 0) kill(-fm->pid(), SIGTERM);  // the bus and the stand-in too
        delete fm;
    }
    void SetUp() override {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no private session bus";
        // refuse-items holds the file whose ShowItems call is expected to be refused, which drives
        // the folder fallback.
        ASSERT_EQ(mkdir((dir.path() + "/refuse-items").c_str(), 0700), 0);
        // The space in the name checks that the path is percent-encoded in the file URI, as
        // shot%20one.png.
        file = dir.path() + "/shot one.png";
        refused = dir.path() + "/refuse-items/shot.png";
        ASSERT_TRUE(writeWholeFile(file, "png"));
        ASSERT_TRUE(writeWholeFile(refused, "png"));
    }
    bool called(const std::string& line) {
        std::string rest;
        return fm->waitForLine(line, &rest, 10s) && rest.empty();
    }
    static ChildProcess* fm;
    TempDir dir;
    std::string file, refused;
};
ChildProcess* FileManagerTest::fm = nullptr;
}  // namespace

TEST_F(FileManagerTest, ShowsTheFileSelected) {
    const std::optional<Reply> r = show(file, dir.path());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, FileManagerOutcome::ShownItem) << r->detail;
    EXPECT_TRUE(called("ShowItems file://" + dir.path() + "/shot%20one.png"));
}

TEST_F(FileManagerTest, ARefusedItemFallsBackToTheFolder) {
    const std::optional<Reply> r = show(refused, dir.path() + "/refuse-items");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, FileManagerOutcome::ShownFolder);
    EXPECT_NE(r->detail.find("refused for the test"), std::string::npos) << r->detail;
    // The checks follow the order of the calls: ShowItems first, then ShowFolders once the item
    // was refused.
    EXPECT_TRUE(called("ShowItems file://" + dir.path() + "/refuse-items/shot.png"));
    EXPECT_TRUE(called("ShowFolders file://" + dir.path() + "/refuse-items"));
}

TEST_F(FileManagerTest, AFileNotYetThereShowsItsFolder) {
    const std::optional<Reply> r = show(dir.path() + "/later.mp4", dir.path());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, FileManagerOutcome::ShownFolder);
    // A file that does not exist yet goes straight to ShowFolders on its folder.
    EXPECT_TRUE(called("ShowFolders file://" + dir.path()));
}

TEST_F(FileManagerTest, OnlyExistingAbsolutePathsArePassedOn) {
    // Empty, relative, nonexistent and non-path texts are each answered with Failed and the same
    // detail.
    const std::string cases[][2] = {{"", ""}, {"shot.png", "."}, {dir.path() + "/nothing", dir.path() + "/none"},
                                    {"The recording time limit was reached (Options)", ""}};
    for (const auto& c : cases) {
        const std::optional<Reply> r = show(c[0], c[1]);
        ASSERT_TRUE(r) << c[0];
        EXPECT_EQ(r->outcome, FileManagerOutcome::Failed) << c[0];
        EXPECT_EQ(r->detail, "no existing absolute path");
    }
}
