// The status bar's settings field with the GUI half and the program's own
// saver: a save that waits on a disk that does not answer is told once it has
// waited two seconds and cleared when written; a failed save's text outlives
// the cameras' status updates until a save works again.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "boundary/bridge.h"
#include "core/config/config_saver.h"
#include "gui/gui_queue.h"
#include "gui/main_frame.h"
#include "tests/gui/gui_half_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/gate.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Seen {
    std::mutex mu;
    std::vector<std::string> waitingTexts;    // the field while the save was held, each change once
    Clock::duration toldAfter{};              // from the hand-over to the first "Saving settings..."
    std::string afterWritten;                 // the field once the held save was written
    std::vector<std::string> failureTexts;    // the field after each camera status update
    std::string afterSaved;                   // the field once a save worked again
};

Seen seen;
Gate disk;  // the held save waits here
std::string configPath;
std::thread driver;

// The settings field, read on the GUI thread (bounded wait).
std::string field() {
    auto text = std::make_shared<std::string>("?");
    auto done = std::make_shared<std::atomic<bool>>(false);
    queueToGui([text, done] {
        *text = settingsStatusText();
        done->store(true);
    });
    eventually([done] { return done->load(); }, 30s);
    return done->load() ? *text : "(no answer)";
}

// Reads the field until pred holds for it (or the time-out); each distinct text is kept.
std::string fieldUntil(const std::function<bool(const std::string&)>& pred, std::vector<std::string>* texts) {
    std::string now;
    eventually([&] {
        now = field();
        if (texts && (texts->empty() || texts->back() != now)) texts->push_back(now);
        return pred(now);
    }, 60s);
    return now;
}

ConfigSave saveOfState() {
    ConfigSave save;
    save.path = configPath;
    save.state = std::make_unique<StateSnapshot>();
    gui_get_state(save.state.get());
    return save;
}

void drive() {
    // A save held until its waiting has been seen (at most a minute).
    const auto handed = Clock::now();
    queueConfigSave(saveOfState());
    std::vector<std::string> texts;
    fieldUntil([](const std::string& t) { return t == "Saving settings..."; }, &texts);
    const auto told = Clock::now();
    disk.open();
    const std::string written = fieldUntil([](const std::string& t) { return t.empty(); }, &texts);
    {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.waitingTexts = texts;
        seen.toldAfter = told - handed;
        seen.afterWritten = written;
    }

    // A failed save, then the camera's status changes several times.
    gui_config_saved(1, configPath.c_str(), "No space left on device");
    fieldUntil([](const std::string& t) { return !t.empty(); }, nullptr);
    for (const char* status : {"Connecting...", "Streaming", "Streaming (software)"}) {
        gui_set_status(0, status);
        std::this_thread::sleep_for(100ms);
        const std::string now = field();
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.failureTexts.push_back(now);
    }
    gui_config_saved(0, configPath.c_str(), "");
    const std::string saved = fieldUntil([](const std::string& t) { return t.empty(); }, nullptr);
    {
        std::lock_guard<std::mutex> lock(seen.mu);
        seen.afterSaved = saved;
    }
    gui_request_quit();
}
}  // namespace

TEST(SettingsField, AWaitingSaveIsToldAndAFailureStaysUntilASaveWorks) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X server for the window tests";
    PrivateDisplayRun run;
    ASSERT_TRUE(run.ready);
    configPath = run.dir() + "/HalvorineVivuvoz/halvorine-vivuvoz.xml";
    setConfigFileWriter([](const ConfigSave&, const WriteGoAhead&) {
        disk.pass();  // the disk does not answer until the test opens it
        return Status();
    });

    CoreCallbacks cb{};
    cb.on_ready = [](void*) { driver = std::thread(drive); };
    StateSnapshot state = loopbackCameras(1);
    std::snprintf(state.config_path, sizeof state.config_path, "%s", configPath.c_str());
    const int rc = gui_run(&cb, nullptr, &state);
    disk.open();
    if (driver.joinable()) driver.join();
    EXPECT_TRUE(settleConfigSaves(20s));
    setConfigFileWriter(nullptr);
    EXPECT_EQ(rc, 0);

    std::lock_guard<std::mutex> lock(seen.mu);
    // Nothing, then "Saving settings..." no sooner than two seconds after the hand-over, then nothing.
    EXPECT_EQ(seen.waitingTexts, (std::vector<std::string>{"", "Saving settings...", ""}));
    EXPECT_GE(seen.toldAfter, 2s);
    EXPECT_EQ(seen.afterWritten, "");
    for (const std::string& text : seen.failureTexts) EXPECT_EQ(text, "Settings not saved: No space left on device");
    EXPECT_EQ(seen.failureTexts.size(), 3u);
    EXPECT_EQ(seen.afterSaved, "");
}
