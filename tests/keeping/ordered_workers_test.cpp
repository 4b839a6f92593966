// Tasks in order per key, a thread per key: a key whose task hangs holds only
// its own; the few that may wait behind it are bounded; a key that gets no
// thread drops its task; at the end the tasks still held are abandoned.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gui/keeping/ordered_workers.h"
#include "platform/threads.h"
#include "tests/support/gate.h"

namespace {
using namespace std::chrono_literals;

struct Log {
    std::mutex mu;
    std::vector<std::string> ran;  // "<name>" run, "<name>!" abandoned

    OrderedWorkers::Task task(const std::string& name, Gate* gate = nullptr) {
        return [this, name, gate](bool abandoned) {
            if (gate && !abandoned) gate->pass();
            std::lock_guard<std::mutex> lock(mu);
            ran.push_back(abandoned ? name + "!" : name);
        };
    }
    bool waitFor(size_t n) {
        for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
            {
                std::lock_guard<std::mutex> lock(mu);
                if (ran.size() >= n) return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    std::vector<std::string> list() {
        std::lock_guard<std::mutex> lock(mu);
        return ran;
    }
};
}  // namespace

TEST(OrderedWorkers, AHeldKeyHoldsOnlyItsOwnFewTasks) {
    auto* workers = new OrderedWorkers("hv-test");  // lives as long as the process, like its threads
    Log log;
    Gate held;
    using Q = OrderedWorkers::Queued;
    ASSERT_EQ(workers->queue("stuck", log.task("s0", &held), 2), Q::Yes);
    ASSERT_TRUE(held.waitForCaller(30s));
    EXPECT_EQ(workers->queue("stuck", log.task("s1"), 2), Q::Yes);
    EXPECT_EQ(workers->queue("stuck", log.task("s2"), 2), Q::Yes);
    EXPECT_EQ(workers->queue("stuck", log.task("s3"), 2), Q::Full);
    EXPECT_GT(workers->runningFor("stuck"), OrderedWorkers::Clock::duration::zero());

    // Another key runs its tasks, in order, while the first is held.
    EXPECT_EQ(workers->queue("free", log.task("f0")), Q::Yes);
    EXPECT_EQ(workers->queue("free", log.task("f1")), Q::Yes);
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(log.list(), (std::vector<std::string>{"f0", "f1"}));

    // A key that needs a thread and gets none keeps nothing.
    refuseThreadStarts(true);
    EXPECT_EQ(workers->queue("another", log.task("a0")), Q::NoThread);
    EXPECT_EQ(workers->queue("stuck", log.task("s3"), 3), Q::Yes) << "a key with its thread needs no new one";
    refuseThreadStarts(false);

    // The end: the held key does not finish in time; once it answers, the rest are abandoned.
    workers->close(0ms, 50ms);
    EXPECT_EQ(workers->queue("free", log.task("late")), Q::Closed);
    held.open();
    ASSERT_TRUE(log.waitFor(6));
    EXPECT_EQ(log.list(), (std::vector<std::string>{"f0", "f1", "s0", "s1!", "s2!", "s3!"}));
}
