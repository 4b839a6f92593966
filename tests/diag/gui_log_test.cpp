/*
 * Runs the GUI log against a temporary APPDATA set by a global test environment, so the folder
 * exists before the first line is written. Each test writes lines and then waits with
 * settleLogLines until the queued lines reach the file. It then reads the file back to check
 * single line feeds, scrubbed control bytes, the 1023-byte cut on a character boundary, and that
 * lines from many threads stay whole.
 */
#include "gui/diag/gui_log.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>
#include <string>

#include "gui/diag/log_file.h"
#include "tests/support/child_process.h"

namespace {
// The sink resolves its folder once per process: point it at a temporary
// APPDATA before any line is written.
class TempAppData : public ::testing::Environment {
public:
    void SetUp() override {
        // Allocated here and deleted in TearDown, so the directory lasts for the whole test
        // program.
        dir_ = new TempDir;
        // A folder below that does not exist yet: it is created with parents.
        root_ = dir_->path() + "/app data \xc3\xa4";
        setenv("APPDATA", root_.c_str(), 1);
    }
    void TearDown() override { delete dir_; }
    static std::string logPath() { return root_ + "/HalvorineVivuvoz/halvorine-vivuvoz.log"; }

private:
    TempDir* dir_ = nullptr;
    static std::string root_;
};
std::string TempAppData::root_;
// Registering during static initialization makes gtest run SetUp before any test.
const auto* env = ::testing::AddGlobalTestEnvironment(new TempAppData);
}  // namespace

TEST(GuiLog, LinesReachTheFileInTheConfigurationFolder) {
    guiLog("[gui] camera %d first frame rendered: cpu=%d\n", 3, 1);
    writeLogLine("[core] no line feed");
    // An empty line still becomes a line feed, which is the blank line in the expected text.
    writeLogLine("");
    // The line feed inside the argument becomes '?', so it cannot start a line of its own.
    guiLogSinkOnly("[gui] sink only %s", "x\ny");
    ASSERT_TRUE(settleLogLines(std::chrono::seconds(20)));
    EXPECT_EQ(logFilePath(), TempAppData::logPath());
    std::string text = readWholeFile(TempAppData::logPath());
    EXPECT_NE(text.find("[gui] camera 3 first frame rendered: cpu=1\n[core] no line feed\n\n"
                        "[gui] sink only x?y\n"),
              std::string::npos)
        << text;
    EXPECT_GE(logFileDescriptor(), 0);
}

TEST(GuiLog, LongLinesAreCutTo1023BytesOnACharacterBoundary) {
    std::string big(1022, 'y');
    big += "\xc3\xa4\xc3\xa4";  // the cut at 1023 falls inside the first character
    guiLog("%s", big.c_str());
    ASSERT_TRUE(settleLogLines(std::chrono::seconds(20)));
    std::string text = readWholeFile(TempAppData::logPath());
    // 1022 bytes of 'y' plus a two-byte character make 1024 bytes; the character does not fit
    // whole within 1023, so all of it is dropped.
    std::string expected = std::string(1022, 'y') + "\n";
    EXPECT_NE(text.find(expected), std::string::npos);
    EXPECT_EQ(text.find(big), std::string::npos);
}

TEST(GuiLog, LinesFromManyThreadsNeverInterleave) {
    constexpr int THREADS = 8;
    constexpr int LINES = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t] {
            // Each thread has its own letter and length (100 + 37t), so a mixed line shows as a
            // second letter or a wrong length.
            std::string body(100 + t * 37, static_cast<char>('a' + t));
            for (int i = 0; i < LINES; ++i) writeLogLine(("[mt] " + body).c_str());
        });
    }
    for (std::thread& th : threads) th.join();
    ASSERT_TRUE(settleLogLines(std::chrono::seconds(20)));
    std::string text = readWholeFile(TempAppData::logPath());
    std::istringstream lines(text);
    std::string line;
    int counted = 0;
    while (std::getline(lines, line)) {
        // Lines written by other tests in the same file are skipped.
        if (line.rfind("[mt] ", 0) != 0) continue;
        ++counted;
        std::string body = line.substr(5);
        ASSERT_FALSE(body.empty());
        int t = body[0] - 'a';
        ASSERT_EQ(body, std::string(100 + t * 37, body[0]));
    }
    // The count shows that no line was lost.
    EXPECT_EQ(counted, THREADS * LINES);
}
