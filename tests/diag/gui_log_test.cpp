#include "gui/diag/gui_log.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "gui/diag/log_file.h"
#include "tests/support/child_process.h"

namespace {
// The sink resolves its folder once per process: point it at a temporary
// APPDATA before any line is written.
class TempAppData : public ::testing::Environment {
public:
    void SetUp() override {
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
const auto* env = ::testing::AddGlobalTestEnvironment(new TempAppData);
}  // namespace

TEST(GuiLog, LinesReachTheFileInTheConfigurationFolder) {
    guiLog("[gui] camera %d first frame rendered: cpu=%d\n", 3, 1);
    writeLogLine("[core] no line feed");
    writeLogLine("");
    guiLogSinkOnly("[gui] sink only %s", "x\ny");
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
    std::string text = readWholeFile(TempAppData::logPath());
    std::string expected = std::string(1022, 'y') + "\n";
    EXPECT_NE(text.find(expected), std::string::npos);
    EXPECT_EQ(text.find(big), std::string::npos);
}
