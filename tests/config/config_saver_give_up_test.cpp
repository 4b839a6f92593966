// Saves given up at exit never land later, and the hook for "the saves have
// settled" runs once, at the right moment. Judged by the file on disk and the
// folder's listing.
#include "core/config/config_saver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/gate.h"

namespace {
using namespace std::chrono_literals;

ConfigSave saveOf(const std::string& path, int marker) {
    ConfigSave save;
    save.path = path;
    save.state = std::make_unique<StateSnapshot>();
    save.state->layout_columns = marker;
    return save;
}

std::string textOf(const ConfigSave& save) { return "state " + std::to_string(save.state->layout_columns) + "\n"; }


// Counts the hook's runs and the thread of the last.
struct Hook {
    std::atomic<int> runs{0};
    std::mutex mu;
    std::thread::id thread;
    std::function<void()> fn() {
        return [this] {
            {
                std::lock_guard<std::mutex> lock(mu);
                thread = std::this_thread::get_id();
            }
            ++runs;
        };
    }
    std::thread::id ranOn() {
        std::lock_guard<std::mutex> lock(mu);
        return thread;
    }
};

// Where the write of the first state is held: before it asks to land, or
// after the saver let it land (its rename under way).
enum class HeldAt { BeforeRename, InRename };

struct GiveUpCase {
    const char* name;
    HeldAt heldAt;
    bool nothingCanLand;   // what giveUp answers
    const char* fileEnds;  // the file once the held write is released
};

class ConfigSaverGiveUp : public ::testing::TestWithParam<GiveUpCase> {};
}  // namespace

TEST_P(ConfigSaverGiveUp, AGivenUpSaveNeverLandsAndTheHookRunsOnce) {
    const GiveUpCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.path() + "/settings.xml";
    ASSERT_TRUE(writeWholeFile(path, "old\n"));
    Gate disk;
    std::mutex mu;
    std::thread::id writer;
    ConfigSaver saver(
        [&](const ConfigSave& save, const WriteGoAhead& goAhead) {
            {
                std::lock_guard<std::mutex> lock(mu);
                writer = std::this_thread::get_id();
            }
            const bool first = save.state->layout_columns == 1;
            if (first && c.heldAt == HeldAt::BeforeRename) disk.pass();
            return writeFileSafely(path, textOf(save), [&] {
                const bool go = goAhead();
                if (first && c.heldAt == HeldAt::InRename) disk.pass();
                return go;
            });
        },
        {});
    Hook hook;

    ASSERT_TRUE(saver.queue(saveOf(path, 1)));
    ASSERT_TRUE(disk.waitForCaller(20s));
    ASSERT_TRUE(saver.queue(saveOf(path, 2)));  // waits behind the held one
    saver.whenSettled(hook.fn());
    EXPECT_EQ(hook.runs.load(), 0);

    EXPECT_EQ(saver.giveUp(), c.nothingCanLand);
    // Nothing can land: the hook has run on the caller before giveUp returned.
    if (c.nothingCanLand) {
        EXPECT_EQ(hook.runs.load(), 1);
        EXPECT_EQ(hook.ranOn(), std::this_thread::get_id());
    } else {
        EXPECT_EQ(hook.runs.load(), 0);
    }
    EXPECT_TRUE(saver.queue(saveOf(path, 3)));  // handed over after giving up: dropped

    disk.open();
    ASSERT_TRUE(saver.settle(20s));
    ASSERT_TRUE(eventually([&] { return hook.runs.load() == 1; }, 20s));
    if (!c.nothingCanLand) {
        std::lock_guard<std::mutex> lock(mu);
        EXPECT_EQ(hook.ranOn(), writer);  // on the saver's thread as the write ended
    }
    EXPECT_EQ(readWholeFile(path), c.fileEnds);
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"settings.xml"});  // no temporary file left
    saver.whenSettled(hook.fn());  // settled now: runs at once
    EXPECT_EQ(hook.runs.load(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigSaverGiveUp,
                         ::testing::Values(GiveUpCase{"HeldBeforeItsRename", HeldAt::BeforeRename, true, "old\n"},
                                           GiveUpCase{"HeldInItsRename", HeldAt::InRename, false, "state 1\n"}),
                         [](const ::testing::TestParamInfo<GiveUpCase>& info) { return info.param.name; });

TEST(ConfigSaverSettled, TheHookRunsAtOnceWhenIdleElseOnTheSaverThreadAfterTheLastWrite) {
    TempDir dir;
    const std::string path = dir.path() + "/settings.xml";
    Gate disk;
    std::mutex mu;
    std::thread::id writer;
    std::vector<std::string> fileWhenHookRan;
    ConfigSaver saver(
        [&](const ConfigSave& save, const WriteGoAhead& goAhead) {
            {
                std::lock_guard<std::mutex> lock(mu);
                writer = std::this_thread::get_id();
            }
            disk.pass();
            return writeFileSafely(path, textOf(save), goAhead);
        },
        {});
    Hook idle;
    saver.whenSettled(idle.fn());
    EXPECT_EQ(idle.runs.load(), 1);
    EXPECT_EQ(idle.ranOn(), std::this_thread::get_id());

    Hook after;
    ASSERT_TRUE(saver.queue(saveOf(path, 1)));
    ASSERT_TRUE(disk.waitForCaller(20s));
    ASSERT_TRUE(saver.queue(saveOf(path, 2)));
    saver.whenSettled([&, run = after.fn()] {
        std::lock_guard<std::mutex> lock(mu);
        fileWhenHookRan.push_back(readWholeFile(path));
        run();
    });
    EXPECT_EQ(after.runs.load(), 0);
    disk.open();
    ASSERT_TRUE(saver.settle(20s));
    ASSERT_TRUE(eventually([&] { return after.runs.load() == 1; }, 20s));
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(after.ranOn(), writer);
    // Run once, after the last state handed over was written.
    EXPECT_EQ(fileWhenHookRan, std::vector<std::string>{"state 2\n"});
    EXPECT_EQ(readWholeFile(path), "state 2\n");
}
