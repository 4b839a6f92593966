/*
 * Test support that runs the real coreMain in a forked child with APPDATA pointing at a temporary
 * base folder. startCore installs a RecordingBridge hook in place of the GUI run, copies the state
 * and layouts it is handed and lets a callback drive the entry points. runInChild reports the
 * child's gtest failures to the parent through its exit status and kills a hung child with an
 * alarm.
 */
#include "tests/config/startup_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/core_main.h"
#include "platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_bridge.h"

namespace {
// Failures recorded for the running test from part index `from` on.
bool failedSince(int from) {
    // Only results recorded at index from or later count, so failures the parent had before the
    // fork do not fail the child again.
    const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = from; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).failed()) return true;
    return false;
}
}  // namespace

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

void runInChild(const std::function<void()>& body, unsigned timeout_s) {
    // Flushing first keeps buffered output from being printed twice, once by each process.
    std::fflush(stdout);
    const int partsBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Past the timeout, SIGALRM ends the child, and the parent's WIFEXITED check reports it.
        alarm(timeout_s);
        body();
        std::fflush(stdout);
        // A failed ASSERT in body only returns from the lambda, so the child still gets here and
        // its failures decide the code; _exit skips the exit handlers the child inherited.
        _exit(failedSince(partsBefore) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are printed above";
}

// Must run inside runInChild, since coreMain changes process-wide state and the environment.
std::unique_ptr<Run> startCore(const std::string& base, int gui_code,
                               const std::function<void(const CoreCallbacks&)>& during) {
    // The folder of the test program must not hold a configuration file, or it would be used.
    auto exe = executableFolder();
    EXPECT_TRUE(exe.ok());
    EXPECT_FALSE(exists(*exe + "/halvorine-vivuvoz.xml")) << "a configuration file lies beside the test program";
    // The configuration is looked up under APPDATA, so every run uses its own temporary base.
    setenv("APPDATA", base.c_str(), 1);
    auto run = std::make_unique<Run>();
    auto& bridge = RecordingBridge::instance();
    bridge.reset();
    // The hook runs inside coreMain before startCore returns, so capturing run by reference is
    // valid; the state is copied before during can change it.
    bridge.runHook = [&](const CoreCallbacks& cb, const StateSnapshot& s) {
        run->state = s;
        run->layouts = bridge.layouts();
        if (during) during(cb);
        return gui_code;
    };
    char name[] = "halvorine-vivuvoz";
    char* argv[] = {name, nullptr};
    run->code = coreMain(1, argv);
    // Shows that coreMain actually ran and wrote to the bridge's log.
    EXPECT_TRUE(bridge.hasLog("[core] main: entry"));
    return run;
}

std::string configFolder(const std::string& base) { return base + "/HalvorineVivuvoz"; }
std::string configFile(const std::string& base) { return configFolder(base) + "/halvorine-vivuvoz.xml"; }

void writeConfigFile(const std::string& base, const std::string& text) {
    ASSERT_EQ(makeFolders(configFolder(base)).ok(), true);
    ASSERT_TRUE(writeWholeFile(configFile(base), text));
}
