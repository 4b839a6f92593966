/*
 * Tests LogFileWriter, which appends to one path. When the file has grown past 4 MiB, the next
 * append moves it to path.old and starts a new file while keeping the same descriptor number. It
 * also recreates a deleted file. When it cannot open the path, it fails with fd -1.
 */
#include "gui/diag/log_file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/child_process.h"

namespace {
long long fileSize(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

// A file of the given size without writing megabytes (a sparse file).
void makeFileOfSize(const std::string& path, long long size) {
    ASSERT_TRUE(writeWholeFile(path, "old"));
    // truncate extends the file to the size as a hole, so no data is written.
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}
}  // namespace

TEST(LogFileWriter, AppendsLines) {
    TempDir dir;
    LogFileWriter log(dir.path() + "/x.log");
    ASSERT_TRUE(log.append("one\n"));
    ASSERT_TRUE(log.append("two\n"));
    EXPECT_EQ(readWholeFile(dir.path() + "/x.log"), "one\ntwo\n");
}

TEST(LogFileWriter, RotatesOnlyAbove4MiB) {
    struct Case {
        long long size;
        bool rotates;
    };
    // 4194304 bytes, exactly 4 MiB, stays in place; one byte more rotates, and 5 << 32 checks a
    // size beyond 32 bits.
    for (Case c : {Case{4194304, false}, Case{4194305, true}, Case{5LL << 32, true}}) {
        TempDir dir;
        std::string path = dir.path() + "/x.log";
        makeFileOfSize(path, c.size);
        ASSERT_TRUE(writeWholeFile(path + ".old", "older"));
        LogFileWriter log(path);
        ASSERT_TRUE(log.append("line\n"));
        if (c.rotates) {
            EXPECT_EQ(readWholeFile(path), "line\n") << c.size;
            EXPECT_EQ(fileSize(path + ".old"), c.size);  // the older one was replaced
        } else {
            // Not rotated: the five bytes of "line\n" are added to the end.
            EXPECT_EQ(fileSize(path), c.size + 5);
            EXPECT_EQ(readWholeFile(path + ".old"), "older");
        }
    }
}

TEST(LogFileWriter, DescriptorNumberSurvivesRotation) {
    TempDir dir;
    std::string path = dir.path() + "/x.log";
    LogFileWriter log(path);
    ASSERT_TRUE(log.append("first\n"));
    int fd = log.fd();
    // Growing the file past LOG_ROTATE_BYTES behind the writer's back forces the next append to
    // rotate.
    ASSERT_EQ(truncate(path.c_str(), LOG_ROTATE_BYTES + 1), 0);
    ASSERT_TRUE(log.append("second\n"));
    // Because the number stays the same, a copy of it taken earlier still writes to the current
    // file, as the raw write below shows.
    EXPECT_EQ(log.fd(), fd);
    EXPECT_EQ(readWholeFile(path), "second\n");
    // A write straight to the kept descriptor lands in the new file.
    ASSERT_EQ(write(fd, "raw\n", 4), 4);
    EXPECT_EQ(readWholeFile(path), "second\nraw\n");
}

TEST(LogFileWriter, RecreatesADeletedFile) {
    TempDir dir;
    std::string path = dir.path() + "/x.log";
    LogFileWriter log(path);
    ASSERT_TRUE(log.append("a\n"));
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_TRUE(log.append("b\n"));
    // Only "b" is present, so the append created a new file instead of writing to the unlinked
    // one.
    EXPECT_EQ(readWholeFile(path), "b\n");
}

TEST(LogFileWriter, UnwritableFolderFailsQuietly) {
    // The folder under /proc does not exist and cannot be created, so the file never opens.
    LogFileWriter log("/proc/no-such-folder/x.log");
    EXPECT_FALSE(log.append("a\n"));
    EXPECT_EQ(log.fd(), -1);
}
