// Configuration saves on the saver's thread: the caller never waits for a
// write that hangs, and only the newest state waits to be written.
#include "core/config/config_saver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "tests/support/gate.h"

namespace {
using namespace std::chrono_literals;

ConfigSave saveOf(int marker) {
    ConfigSave save;
    save.path = "/unused";
    save.state = std::make_unique<StateSnapshot>();
    save.state->layout_columns = marker;
    return save;
}
}  // namespace

TEST(ConfigSaver, AHangingWriteNeverHoldsTheCallerAndTheNewestStateWins) {
    Gate disk;
    std::mutex mu;
    std::vector<int> written, told;
    std::vector<bool> pending;  // what the saver told of saves waiting, in order
    ConfigSaver saver(
        [&](const ConfigSave& save, const WriteGoAhead&) {
            if (save.state->layout_columns == 1) disk.pass();  // the first write hangs until released
            std::lock_guard<std::mutex> lock(mu);
            written.push_back(save.state->layout_columns);
            return Status();
        },
        [&](const ConfigSave& save, const Status& status) {
            std::lock_guard<std::mutex> lock(mu);
            if (status) told.push_back(save.state->layout_columns);
        },
        [&](bool waiting) {
            std::lock_guard<std::mutex> lock(mu);
            pending.push_back(waiting);
        });

    EXPECT_TRUE(saver.queue(saveOf(1)));
    ASSERT_TRUE(disk.waitForCaller(20s));
    // Each later change is handed over while the first write still hangs.
    for (int marker = 2; marker <= 4; ++marker) EXPECT_TRUE(saver.queue(saveOf(marker)));
    EXPECT_FALSE(disk.isOpen());
    EXPECT_FALSE(saver.settle(50ms));  // the write is still under way

    disk.open();
    ASSERT_TRUE(saver.settle(20s));
    EXPECT_EQ(saver.replacedCount(), 2u);
    std::lock_guard<std::mutex> lock(mu);  // after the saver's own lock, never inside it
    EXPECT_EQ(written, (std::vector<int>{1, 4}));  // the states in between were replaced
    EXPECT_EQ(told, (std::vector<int>{1, 4}));
    // Waiting from the first hand-over until the last state was written: told once each way.
    EXPECT_EQ(pending, (std::vector<bool>{true, false}));
}
