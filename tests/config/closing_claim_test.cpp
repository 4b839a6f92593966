// A copy whose window has closed: a later start on its configuration waits
// only for its last save, is told what the copy waits for meanwhile, and runs
// once that save is written or given up, whatever else the copy still waits for.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "core/config/config_saver.h"
#include "platform/single_instance.h"
#include "platform/start_claim.h"
#include "tests/config/startup_harness.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/recording_bridge.h"

namespace {
using Outcome = StartClaim::Outcome;
constexpr char CHANGED[] = "show_captions=\"1\"";

// The core in a process of its own. Its window closes after a settings change
// (the last save handed over, then on_quit); its exit then waits in gui_run
// until the test lets it go on, as the window's own exit may wait on a
// snapshot share or a log reader; and once the core has returned, the process
// lingers until the test ends it, as one whose threads a hung share holds.
class ClosingCore {
public:
    ClosingCore(const std::string& base, bool savesHang) {
        int told[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, told) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(told[0]);
            runCore(base, savesHang, told[1]);
        }
        close(told[1]);
        fd_ = told[0];
        char byte = 0;
        closed_ = pid_ > 0 && read(fd_, &byte, 1) == 1;
    }
    ~ClosingCore() { end(); }

    bool closed() const { return closed_; }
    // Lets the window's exit go on: gui_run returns, and the core ends.
    void finishWindow() {
        if (!windowFinished_) (void)!send(fd_, "x", 1, MSG_NOSIGNAL);
        windowFinished_ = true;
    }
    // Lets the process end, and waits for it: its exit code.
    int end() {
        if (pid_ <= 0) return -1;
        finishWindow();
        (void)!send(fd_, "x", 1, MSG_NOSIGNAL);
        const int code = exitCodeOf(pid_);
        pid_ = -1;
        close(fd_);
        return code;
    }

private:
    [[noreturn]] static void runCore(const std::string& base, bool savesHang, int fd) {
        if (savesHang)
            setConfigFileWriter([](const ConfigSave&, const WriteGoAhead&) {
                std::this_thread::sleep_for(std::chrono::hours(1));  // the folder never answers in this run
                return Status();
            });
        startCore(base, 0, [fd](const CoreCallbacks& cb) {
            RecordingBridge::instance().editState([](StateSnapshot& s) { s.show_captions = 1; });
            cb.on_settings_changed(nullptr);
            thisProcessInstance().stopListening();  // as the window's close does
            cb.on_quit(nullptr);
            (void)!write(fd, "x", 1);
            char byte = 0;
            (void)!read(fd, &byte, 1);
        });
        char byte = 0;
        (void)!read(fd, &byte, 1);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    bool closed_ = false;
    bool windowFinished_ = false;
};

struct Place {
    TempDir base;
    TempDir runtime;
    std::string config = configFile(base.path());
    Place() {
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        writeConfigFile(base.path(), "<HalvorineVivuvoz/>");
    }
};
}  // namespace

TEST(ClosingClaim, ALaterStartRunsOnceTheLastSaveIsWrittenWhileTheCopyStillEnds) {
    Place place;
    ClosingCore closing(place.base.path(), false);
    ASSERT_TRUE(closing.closed());
    SingleInstance next;
    const StartClaim start = claimStart(next, place.config, 20000);
    EXPECT_EQ(start.outcome, Outcome::Run) << start.note << " / " << start.waitsFor;
    EXPECT_NE(readWholeFile(place.config).find(CHANGED), std::string::npos) << readWholeFile(place.config);
    next.release();
    EXPECT_EQ(closing.end(), 0);
}

TEST(ClosingClaim, ALastSaveThatHangsIsToldThenGivenUpAndNeverHoldsTheNextStart) {
    Place place;
    ClosingCore closing(place.base.path(), true);
    ASSERT_TRUE(closing.closed());
    SingleInstance next;
    const StartClaim waiting = claimStart(next, place.config, 300);
    EXPECT_EQ(waiting.outcome, Outcome::Closing) << waiting.note;
    EXPECT_EQ(waiting.waitsFor, "saving its settings");

    // Its exit goes on: after a while it names the folder, then gives the save
    // up and lets go, while its process still lingers.
    closing.finishWindow();
    EXPECT_TRUE(eventually([&] { return closingNoteOf(place.config).find("does not answer") != std::string::npos; },
                           std::chrono::seconds(30)));
    EXPECT_NE(closingNoteOf(place.config).find(configFolder(place.base.path())), std::string::npos);
    const StartClaim after = claimStart(next, place.config, 30000);
    EXPECT_EQ(after.outcome, Outcome::Run) << after.note << " / " << after.waitsFor;
    next.release();
    EXPECT_EQ(closing.end(), 0);
    EXPECT_EQ(readWholeFile(place.config).find(CHANGED), std::string::npos);
}
