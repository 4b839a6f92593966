// A quit while the configuration folder does not answer: the last change
// cannot be written before the program ends. It is said on standard error as
// the program ends, and the next start's log tells it (the marker it reads is
// then gone).
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "core/config/config_saver.h"
#include "core/config/unsaved_marker.h"
#include "tests/config/startup_harness.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_bridge.h"

TEST(UnsavedAtExit, AQuitWhoseLastSaveCannotFinishIsToldNowAndAtTheNextStart) {
    TempDir dir;
    const std::string config = configFile(dir.path());
    const std::string errors = dir.path() + "/stderr.txt";
    runInChild([&] {  // the first run's standard error goes to a file
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(dup2(fd, STDERR_FILENO), STDERR_FILENO);
        setConfigFileWriter([](const ConfigSave&, const WriteGoAhead&) {
            std::this_thread::sleep_for(std::chrono::hours(1));  // the folder never answers in this run
            return Status();
        });
        auto run = startCore(dir.path(), 0, [](const CoreCallbacks& cb) {
            RecordingBridge::instance().editState([](StateSnapshot& s) { s.show_captions = 1; });
            cb.on_settings_changed(nullptr);
        });
        EXPECT_EQ(run->code, 0);
    });
    EXPECT_NE(readWholeFile(errors).find("the last settings change was not saved: " + config), std::string::npos)
        << readWholeFile(errors);
    EXPECT_TRUE(exists(unsavedMarkerPath(config)));

    runInChild([&] {
        startCore(dir.path());
        EXPECT_TRUE(RecordingBridge::instance().hasLog("[core] the last run ended with settings not saved: "));
    });
    EXPECT_FALSE(exists(unsavedMarkerPath(config)));
    runInChild([&] {  // told once
        startCore(dir.path());
        EXPECT_FALSE(RecordingBridge::instance().hasLog("the last run ended with settings not saved"));
    });
}
