// The program's standard error as a pipe whose reader stopped reading: log
// lines and the writes that must not wait return at once, what did not fit is
// counted, and once the reader reads again the lines come through with the
// count told there and in the log file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "gui/diag/gui_log.h"
#include "gui/diag/log_file.h"
#include "gui/diag/standard_error_log.h"
#include "platform/standard_error.h"
#include "tests/support/child_process.h"

namespace {
using namespace std::chrono_literals;

// The whole test program runs with standard error a pipe only the tests read
// (set before anything is written to it), and a private data folder for the log file.
class StderrPipe : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = new TempDir;
        setenv("APPDATA", dir_->path().c_str(), 1);
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        readEnd = ends[0];
        saved_ = dup(STDERR_FILENO);
        ASSERT_EQ(dup2(ends[1], STDERR_FILENO), STDERR_FILENO);
        close(ends[1]);
    }
    void TearDown() override {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        close(readEnd);
        delete dir_;
    }
    static int readEnd;

private:
    TempDir* dir_ = nullptr;
    int saved_ = -1;
};
int StderrPipe::readEnd = -1;
const auto* env = ::testing::AddGlobalTestEnvironment(new StderrPipe);

// Fills the pipe through an opening of its own that does not wait, so the
// program's standard error keeps the mode it was given.
void fillPipe() {
    const int filler = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    while (write(filler, "f", 1) > 0) {
    }
    close(filler);
}

// Reads the pipe until text has come through; what was read.
std::string readUntil(const std::string& text, std::chrono::milliseconds timeout) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + timeout;
    char buf[65536];
    while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
        struct pollfd ready {StderrPipe::readEnd, POLLIN, 0};
        if (poll(&ready, 1, 100) != 1) continue;
        const ssize_t n = read(StderrPipe::readEnd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// Runs body on a thread of its own; true when it returned within the time (a
// body still held is left behind: the test fails either way).
template <class F>
bool returnsWithin(F body, std::chrono::milliseconds timeout) {
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread(std::move(task)).detach();
    return done.wait_for(timeout) == std::future_status::ready;
}
}  // namespace

TEST(StandardErrorLog, AReaderThatStopsHoldsNoCallerAndTheDropsAreToldOnceItReads) {
    fillPipe();
    const std::string body(100, 'y');
    // Far more than the queue holds: 5000 lines of about 120 bytes.
    EXPECT_TRUE(returnsWithin(
        [&] {
            for (int i = 0; i < 5000; ++i) guiLog("[test] line %d %s", i, body.c_str());
        },
        20s));
    EXPECT_FALSE(writeStandardErrorNoWait("direct\n", 7));  // the pipe takes nothing now
    const uint64_t dropped = standardErrorDroppedCount();
    EXPECT_GT(dropped, 0u);

    guiLog("[test] after the drops");
    const std::string got = readUntil("[test] after the drops\n", 60s);
    const std::string notice = "[gui] log: " + std::to_string(dropped) + " lines dropped (standard error fell behind)\n";
    EXPECT_NE(got.find(notice), std::string::npos) << got.substr(0, 2000);
    EXPECT_NE(got.find("[test] line 0 " + body + "\n"), std::string::npos);
    EXPECT_NE(got.find("[test] after the drops\n"), std::string::npos);
    ASSERT_TRUE(settleStandardError(20s));
    EXPECT_TRUE(writeStandardErrorNoWait("direct\n", 7));  // read again: it goes through
    EXPECT_NE(readUntil("direct\n", 20s).find("direct\n"), std::string::npos);
    ASSERT_TRUE(settleLogLines(20s));  // the log file has them all before its folder goes
    EXPECT_NE(readWholeFile(logFilePath()).find(notice), std::string::npos);  // the count is in the log too
}
