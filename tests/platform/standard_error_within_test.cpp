// The exit's line on standard error when standard error is a regular file:
// a file system that does not answer never holds the caller past its bound.
// The write(2) underneath is the seam (a frozen file system cannot be made in
// a test); standard error really is a regular file, so the way is chosen as
// in the program.
#include "platform/standard_error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/gate.h"

namespace {
using namespace std::chrono_literals;

struct FileCase {
    const char* name;
    bool answers;     // the file system answers the write
    bool toldInTime;  // what writeStandardErrorWithin says
};

class StandardErrorWithin : public ::testing::TestWithParam<FileCase> {};

// Standard error goes to a regular file for the test's length.
class StandardErrorToFile {
public:
    explicit StandardErrorToFile(const std::string& path) : saved_(dup(STDERR_FILENO)) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StandardErrorToFile() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }

private:
    int saved_;
};
}  // namespace

TEST_P(StandardErrorWithin, ARegularFileThatDoesNotAnswerIsLeftBehindAndWrittenOnceItAnswers) {
    const FileCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.path() + "/stderr.txt";
    // Left behind by a write that did not answer: it outlives this test's scope.
    auto disk = std::make_shared<Gate>();
    if (c.answers) disk->open();
    setStandardErrorFileWrite([disk](int fd, const char* text, std::size_t len) {
        disk->pass();
        return ::write(fd, text, len);
    });
    {
        StandardErrorToFile redirected(path);
        const std::string line = "the last line\n";
        EXPECT_EQ(writeStandardErrorWithin(line.data(), line.size(), 200ms), c.toldInTime);
        if (!c.answers) {
            EXPECT_EQ(readWholeFile(path), "");  // returned while the write still hangs
        }
        disk->open();
        EXPECT_TRUE(eventually([&] { return readWholeFile(path) == line; }, 20s)) << readWholeFile(path);
    }
    setStandardErrorFileWrite(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardErrorWithin,
                         ::testing::Values(FileCase{"Answers", true, true}, FileCase{"DoesNotAnswer", false, false}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });
