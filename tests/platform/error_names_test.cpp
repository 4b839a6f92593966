// What a failure of the system is called, and the system's own words for it
// that the user is shown, including a save that runs out of file descriptors.
#include "platform/error_names.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "tests/support/child_process.h"

TEST(ErrorNames, EachFileSystemFailureKeepsTheSystemsWords) {
    struct Case {
        int err;
        CoreError name;
        const char* words;
    };
    const Case cases[] = {
        {EMFILE, CoreError::TooManyOpenFiles, "Too many open files"},
        {ENFILE, CoreError::TooManyOpenFilesInSystem, "Too many open files in system"},
        {ENOSPC, CoreError::NoSpaceLeft, "No space left on device"},
        {EROFS, CoreError::ReadOnlyFileSystem, "Read-only file system"},
        {EDQUOT, CoreError::DiskQuotaExceeded, "Disk quota exceeded"},
        {ENAMETOOLONG, CoreError::NameTooLong, "File name too long"},
        {ELOOP, CoreError::SymLinkLoop, "Too many levels of symbolic links"},
        {EBUSY, CoreError::Busy, "Device or resource busy"},
        {EACCES, CoreError::AccessDenied, "Permission denied"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorFromErrno(c.err), c.name) << c.words;
        EXPECT_EQ(errorReason(c.name), c.words);
    }
    // The network's failures keep their names; an errno nobody names stays Unexpected.
    EXPECT_EQ(errorReason(errorFromErrno(ECONNREFUSED)), "ConnectionRefused");
    EXPECT_EQ(errorFromErrno(EDOM), CoreError::Unexpected);
}

// A save when the process has no file descriptor left fails with the system's reason.
TEST(ErrorNames, ASaveWithoutFileDescriptorsSaysTooManyOpenFiles) {
    TempDir dir;
    const std::string path = dir.path() + "/halvorine-vivuvoz.xml";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Every descriptor up to the new limit is in use.
        const int top = dup(0);
        rlimit limit{static_cast<rlim_t>(top + 1), static_cast<rlim_t>(top + 1)};
        if (top < 0 || setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
        const Status written = writeFileSafely(path, "<HalvorineVivuvoz/>\n");
        if (written) _exit(1);
        _exit(errorReason(written.error()) == "Too many open files" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save worked, 2: another reason, 3: no limit";
}
