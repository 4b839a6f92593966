#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_names.h"
#include "platform/file_handle.h"
#include "platform/paths.h"
#include "tests/support/child_process.h"

// Each way an open can fail names its error, keeps the system's number for
// the message, and leaves nothing behind.
TEST(FileHandle, OpenFailuresNameTheirError) {
    TempDir dir;
    const std::string file = dir.path() + "/file";
    ASSERT_TRUE(writeWholeFile(file, "kept"));
    struct Case {
        std::string path;
        FileOpen how;
        CoreError error;
        int system;
        bool taken;
    };
    const Case cases[] = {
        {dir.path() + "/missing/x.mp4", FileOpen::CreateNew, CoreError::FileNotFound, ENOENT, false},
        {file + "/x.mp4", FileOpen::CreateNew, CoreError::NotDir, ENOTDIR, false},  // a folder that is a file
        {file, FileOpen::CreateNew, CoreError::Unexpected, EEXIST, true},
        {dir.path(), FileOpen::WriteExisting, CoreError::IsDir, EISDIR, false},
        {dir.path(), FileOpen::Append, CoreError::IsDir, EISDIR, false},
        {dir.path() + "/absent.log", FileOpen::WriteExisting, CoreError::FileNotFound, ENOENT, false},
    };
    for (const Case& c : cases) {
        FileHandle handle;
        Status opened = handle.open(c.path, c.how);
        ASSERT_FALSE(opened) << c.path;
        EXPECT_EQ(opened.error(), c.error) << c.path;
        EXPECT_EQ(handle.systemError(), c.system) << c.path;
        EXPECT_EQ(handle.nameTaken(), c.taken) << c.path;
        EXPECT_FALSE(handle.isOpen());
    }
    EXPECT_EQ(readWholeFile(file), "kept");
}

// A folder that cannot be made (a file stands in its path) fails by name, and
// no file can be opened inside it.
TEST(FileHandle, FolderThatCannotBeMade) {
    TempDir dir;
    const std::string file = dir.path() + "/file";
    ASSERT_TRUE(writeWholeFile(file, "kept"));
    Status made = makeFolders(file + "/snapshots");
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), CoreError::NotDir);
    FileHandle handle;
    EXPECT_FALSE(handle.open(file + "/snapshots/a.png", FileOpen::CreateNew));
    EXPECT_EQ(readWholeFile(file), "kept");
}

TEST(FileHandle, FullDiskIsNoSpaceLeft) {
    FileHandle handle;
    ASSERT_TRUE(handle.open("/dev/full", FileOpen::WriteExisting));
    const char bytes[4096] = {};
    Status written = handle.writeAll(bytes, sizeof bytes);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), CoreError::NoSpaceLeft);
    EXPECT_EQ(osErrorText(handle.systemError()), "No space left on device");
}

TEST(FileHandle, WritesSeeksAndSizes) {
    TempDir dir;
    const std::string path = dir.path() + "/clip.mp4";
    FileHandle handle;
    ASSERT_TRUE(handle.open(path, FileOpen::CreateNew));
    ASSERT_TRUE(handle.writeAll("abcdef", 6));
    EXPECT_EQ(*handle.size(), 6);
    EXPECT_EQ(*handle.position(), 6);
    ASSERT_TRUE(handle.seekTo(1));
    ASSERT_TRUE(handle.writeAll("XY", 2));
    EXPECT_EQ(*handle.position(), 3);
    ASSERT_TRUE(handle.syncData());
    ASSERT_TRUE(handle.close());
    EXPECT_EQ(readWholeFile(path), "aXYdef");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
}

// A named pipe has nothing to flush: a sync on it is no failure.
TEST(FileHandle, SyncOnNamedPipeSucceeds) {
    TempDir dir;
    const std::string pipe = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // so the writer's open does not wait
    ASSERT_GE(reader, 0);
    FileHandle handle;
    ASSERT_TRUE(handle.open(pipe, FileOpen::WriteExisting));
    EXPECT_TRUE(handle.syncData());
    ASSERT_TRUE(handle.writeAll("x", 1));
    ::close(reader);
}

// The log's rotation: the descriptor number stays while the file under it is
// replaced, and the handle sees when its name was moved away.
TEST(FileHandle, TakeOverKeepsTheNumber) {
    TempDir dir;
    const std::string path = dir.path() + "/x.log";
    FileHandle log;
    ASSERT_TRUE(log.open(path, FileOpen::Append, 0600));
    ASSERT_TRUE(log.writeAll("one\n", 4));
    const int number = log.descriptor();
    EXPECT_TRUE(log.isFileAt(path));
    ASSERT_TRUE(renameFile(path, path + ".old"));
    EXPECT_FALSE(log.isFileAt(path));
    FileHandle fresh;
    ASSERT_TRUE(fresh.open(path, FileOpen::Append, 0600));
    ASSERT_TRUE(log.takeOver(fresh));
    EXPECT_FALSE(fresh.isOpen());
    EXPECT_EQ(log.descriptor(), number);
    EXPECT_TRUE(log.isFileAt(path));
    ASSERT_TRUE(log.writeAll("two\n", 4));
    EXPECT_EQ(readWholeFile(path), "two\n");
    EXPECT_EQ(readWholeFile(path + ".old"), "one\n");
    EXPECT_EQ(*fileSizeAt(path + ".old"), 4);
}

TEST(FileHandle, NameKinds) {
    TempDir dir;
    const std::string file = dir.path() + "/file";
    ASSERT_TRUE(writeWholeFile(file, "x"));
    ASSERT_EQ(::mkfifo((dir.path() + "/pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("nowhere", (dir.path() + "/broken").c_str()), 0);
    struct Case {
        std::string path;
        NameKind kind;
    };
    const Case cases[] = {
        {dir.path() + "/missing", NameKind::Free},
        {file, NameKind::Other},
        {dir.path(), NameKind::Other},
        {dir.path() + "/pipe", NameKind::NamedPipe},
        {dir.path() + "/broken", NameKind::Other},  // the name is taken even though the link leads nowhere
        {file + "/below", NameKind::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(nameKind(c.path), c.kind) << c.path;
    EXPECT_EQ(removeFile(dir.path() + "/missing").error(), CoreError::FileNotFound);
    EXPECT_EQ(fileSizeAt(dir.path() + "/missing").error(), CoreError::FileNotFound);
}
