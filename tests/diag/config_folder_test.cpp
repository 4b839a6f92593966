/*
 * Checks configurationFolderFor. With no halvorine-vivuvoz.xml beside the executable, it creates a
 * fixed subfolder under APPDATA, parents included, and returns it. Once that file exists, it
 * returns the executable's own folder.
 */
#include "gui/diag/config_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/child_process.h"

TEST(ConfigurationFolder, PortableWhenTheFileIsBesideTheExecutable) {
    TempDir exe;
    TempDir appdata;
    std::string base = appdata.path() + "/deeper/st\xc3\xa4rt";
    setenv("APPDATA", base.c_str(), 1);
    Result<std::string> folder = configurationFolderFor(exe.path());
    ASSERT_TRUE(folder.ok());
    EXPECT_EQ(*folder, base + "/HalvorineVivuvoz");  // created with parents, UTF-8 kept
    struct stat st {};
    ASSERT_EQ(stat(folder->c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    ASSERT_TRUE(writeWholeFile(exe.path() + "/halvorine-vivuvoz.xml", "<x/>"));
    folder = configurationFolderFor(exe.path());
    ASSERT_TRUE(folder.ok());
    EXPECT_EQ(*folder, exe.path());
    unsetenv("APPDATA");
}
