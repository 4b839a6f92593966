// A quit while the configuration folder does not answer: the last change
// cannot be written before the program ends. It is said on standard error as
// the program ends, and the next start's log tells it (the marker it reads is
// then gone).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/config/config_save.h"
#include "core/config/config_saver.h"
#include "core/config/unsaved_marker.h"
#include "tests/config/startup_harness.h"
#include "platform/file_io.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/gate.h"
#include "tests/support/recording_bridge.h"

namespace {
using namespace std::chrono_literals;

// The names in folder, without the single-instance lock files a run leaves there.
std::vector<std::string> folderListing(const std::string& folder) {
    std::vector<std::string> names = folderNames(folder);
    std::erase_if(names, [](const std::string& name) {
        return name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0;
    });
    return names;
}

// The runs' runtime folder (locks, and the marker when the config folder does not take it).
void useRuntimeFolder(const std::string& folder) {
    mkdir(folder.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}
}  // namespace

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
        EXPECT_EQ(RecordingBridge::instance().unsavedLastRun(), std::vector<std::string>{config});
    });
    EXPECT_FALSE(exists(unsavedMarkerPath(config)));
    runInChild([&] {  // told once
        startCore(dir.path());
        EXPECT_FALSE(RecordingBridge::instance().hasLog("the last run ended with settings not saved"));
    });
}

// The configuration folder stops answering before the last change is written
// and does not take the marker either: the save is given up (it never lands,
// even once the folder answers again), the marker goes to the runtime folder,
// and the next start logs it, has the window tell it, and removes it.
TEST(UnsavedAtExit, AMarkerTheConfigFolderDoesNotTakeGoesToTheRuntimeFolder) {
    TempDir dir;
    const std::string config = configFile(dir.path());
    const std::string runtime = dir.path() + "/run";
    runInChild([&] {  // a run that makes the file
        useRuntimeFolder(runtime);
        startCore(dir.path());
    });
    const std::string before = readWholeFile(config);
    ASSERT_FALSE(before.empty());

    runInChild([&] {
        useRuntimeFolder(runtime);
        // The save is held until the exit has given it up and turned to the
        // marker, whose write beside the file then never ends.
        auto folderBack = std::make_shared<Gate>();
        setConfigFileWriter([folderBack](const ConfigSave& save, const WriteGoAhead& goAhead) {
            folderBack->pass();
            return writeConfigurationFile(save.path, *save.state, save.layouts, goAhead);
        });
        setUnsavedMarkerWriter([folderBack, config](const std::string& path, const std::string& text) {
            if (path != unsavedMarkerPath(config)) return writeFileSafely(path, text);
            folderBack->open();
            std::this_thread::sleep_for(std::chrono::hours(1));
            return Status();
        });
        auto run = startCore(dir.path(), 0, [](const CoreCallbacks& cb) {
            RecordingBridge::instance().editState([](StateSnapshot& s) { s.show_captions = 1; });
            cb.on_settings_changed(nullptr);
        });
        EXPECT_EQ(run->code, 0);
        EXPECT_TRUE(eventually([] { return RecordingBridge::instance().hasLog("given up at exit"); }, 20s));
        EXPECT_TRUE(RecordingBridge::instance().hasLog("the unsaved-settings marker was written to " + runtime));
    });
    EXPECT_EQ(readWholeFile(config), before);  // the change given up never landed
    EXPECT_EQ(folderListing(configFolder(dir.path())), std::vector<std::string>{"halvorine-vivuvoz.xml"});
    EXPECT_FALSE(exists(unsavedMarkerPath(config)));
    const std::vector<std::string> markers = folderListing(runtime + "/halvorine-vivuvoz");
    ASSERT_EQ(std::count_if(markers.begin(), markers.end(),
                            [](const std::string& name) { return name.find(".unsaved") != std::string::npos; }),
              1);

    runInChild([&] {
        useRuntimeFolder(runtime);
        startCore(dir.path());
        EXPECT_TRUE(RecordingBridge::instance().hasLog("[core] the last run ended with settings not saved: "));
        EXPECT_EQ(RecordingBridge::instance().unsavedLastRun(), std::vector<std::string>{config});
    });
    for (const std::string& name : folderListing(runtime + "/halvorine-vivuvoz"))
        EXPECT_EQ(name.find(".unsaved"), std::string::npos) << name;
    runInChild([&] {  // told once
        useRuntimeFolder(runtime);
        startCore(dir.path());
        EXPECT_FALSE(RecordingBridge::instance().hasLog("the last run ended with settings not saved"));
        EXPECT_TRUE(RecordingBridge::instance().unsavedLastRun().empty());
    });
}
