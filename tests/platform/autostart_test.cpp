// The autostart entry: where it goes, and that its Exec= line gives back the
// program's path whole when a desktop session parses it (GLib's key file and
// shell-quoting rules, as the autostart launchers use them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <glib.h>
#include <string>

#include "platform/autostart.h"
#include "platform/file_io.h"
#include "tests/support/child_process.h"

namespace {
// The program path a session would run from the entry at path ("" when it cannot be parsed).
std::string launchedProgram(const std::string& path) {
    GKeyFile* kf = g_key_file_new();
    std::string program;
    if (g_key_file_load_from_file(kf, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
        gchar* exec = g_key_file_get_string(kf, "Desktop Entry", "Exec", nullptr);
        gint argc = 0;
        gchar** argv = nullptr;
        if (exec && g_shell_parse_argv(exec, &argc, &argv, nullptr) && argc == 1) {
            // Field codes: "%%" stands for one '%'.
            for (const char* p = argv[0]; *p; ++p) {
                program += *p;
                if (*p == '%' && p[1] == '%') ++p;
            }
        }
        g_strfreev(argv);
        g_free(exec);
    }
    g_key_file_free(kf);
    return program;
}
}  // namespace

TEST(Autostart, TheEntryRunsTheProgramWhateverItsPath) {
    TempDir dir;
    const std::string xdg = dir.path() + "/config home";
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    ASSERT_EQ(*autostartEntryPath(), xdg + "/autostart/halvorine-vivuvoz.desktop");
    EXPECT_FALSE(autostartEntryExists());
    EXPECT_TRUE(removeAutostartEntry().ok());  // nothing to remove is fine

    const char* programs[] = {
        "/opt/Halvorine Vivuvoz/bin/halvorine-vivuvoz",
        "/home/a \"quoted\" 'single' name/prog",
        "/odd/back\\slash/$HOME/`cmd`/100%/semi;colon&amp|pipe",
        "/tab\there/new\nline/prog",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        ASSERT_TRUE(writeFileSafely(*autostartEntryPath(), autostartEntryText(program)).ok());
        EXPECT_TRUE(autostartEntryExists());
        EXPECT_EQ(launchedProgram(*autostartEntryPath()), program);
    }
    EXPECT_EQ(desktopExecValue("/a b/c"), "\"/a b/c\"");
    EXPECT_EQ(desktopExecValue("/a\"b$c\\d%e"), "\"/a\\\\\"b\\\\$c\\\\\\\\d%%e\"");
    EXPECT_TRUE(removeAutostartEntry().ok());
    EXPECT_FALSE(autostartEntryExists());

    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(*autostartEntryPath(), dir.path() + "/.config/autostart/halvorine-vivuvoz.desktop");
}
