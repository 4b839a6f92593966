// The log's own thread: lines queued while the file does not answer are
// written in order once it does, a full queue counts what it drops and says
// so, a line that could not be written is counted and told, and the end of
// the program waits for the queue only a bounded time.
#include "gui/diag/log_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/gate.h"

namespace {
using namespace std::chrono_literals;

// The log file as the queue's writer sees it: held at the gate on lines that
// start with "hold", refusing lines that start with "bad".
struct FakeFile {
    Gate disk;
    std::mutex mu;
    std::vector<std::string> lines;

    LogQueue::Write writer() {
        return [this](const std::string& line) {
            if (line.rfind("hold", 0) == 0) disk.pass();
            if (line.rfind("bad", 0) == 0) return false;
            std::lock_guard<std::mutex> lock(mu);
            lines.push_back(line);
            return true;
        };
    }
    std::vector<std::string> written() {
        std::lock_guard<std::mutex> lock(mu);
        return lines;
    }
};
}  // namespace

TEST(LogQueue, LinesQueuedWhileTheFileHangsAreWrittenInOrderOnceItAnswers) {
    FakeFile file;
    LogQueue queue(1 << 20, file.writer());
    queue.push("hold 0\n");
    ASSERT_TRUE(file.disk.waitForCaller(20s));
    for (int i = 1; i <= 3; ++i) queue.push("line " + std::to_string(i) + "\n");  // each returns at once
    EXPECT_FALSE(file.disk.isOpen());
    EXPECT_TRUE(file.written().empty());

    file.disk.open();
    ASSERT_TRUE(queue.settle(20s));
    EXPECT_EQ(file.written(), (std::vector<std::string>{"hold 0\n", "line 1\n", "line 2\n", "line 3\n"}));
    EXPECT_EQ(queue.droppedCount(), 0u);
}

TEST(LogQueue, AFullQueueCountsItsDropsAndSaysSo) {
    FakeFile file;
    LogQueue queue(40, file.writer());  // room for four lines of ten bytes
    queue.push("hold 0...\n");
    ASSERT_TRUE(file.disk.waitForCaller(20s));
    for (int i = 1; i <= 10; ++i) queue.push("line " + std::to_string(i % 10) + "...\n");
    EXPECT_EQ(queue.droppedCount(), 6u);

    file.disk.open();
    ASSERT_TRUE(queue.settle(20s));
    const std::vector<std::string> want{"hold 0...\n",
                                        "[gui] log: 6 lines dropped (the log file fell behind)\n",
                                        "line 1...\n",
                                        "line 2...\n",
                                        "line 3...\n",
                                        "line 4...\n"};
    EXPECT_EQ(file.written(), want);
}

TEST(LogQueue, ALineTheFileRefusedIsToldWithTheNextThatGoesThrough) {
    FakeFile file;
    LogQueue queue(1 << 20, file.writer());
    queue.push("bad 1\n");
    queue.push("bad 2\n");
    ASSERT_TRUE(queue.settle(20s));
    EXPECT_TRUE(file.written().empty());
    queue.push("good\n");
    ASSERT_TRUE(queue.settle(20s));
    EXPECT_EQ(file.written(),
              (std::vector<std::string>{"good\n", "[gui] log: 2 lines not written (the log file failed)\n"}));
    EXPECT_EQ(queue.failedCount(), 2u);
}

TEST(LogQueue, TheEndOfTheProgramWaitsForAHangingFileOnlyABoundedTime) {
    FakeFile file;
    LogQueue queue(1 << 20, file.writer());
    queue.push("hold 0\n");
    ASSERT_TRUE(file.disk.waitForCaller(20s));
    queue.push("line 1\n");
    queue.finish(100ms);           // returns with the file still hanging
    queue.push("after the end\n");  // the writer counts as stuck: no wait
    EXPECT_FALSE(file.disk.isOpen());
    file.disk.open();
    ASSERT_TRUE(queue.settle(20s));
    EXPECT_EQ(file.written(), (std::vector<std::string>{"hold 0\n", "line 1\n", "after the end\n"}));
}
