/*
 * Crashes forked children that have the crash handler installed, then reads the log under their
 * APPDATA. The checks are that exactly one [crash] line follows the lines written earlier and that
 * the process still dies of the original signal. A writer that faults, or two threads faulting at
 * once, must not stop it from ending. runChild polls for about ten seconds, 1000 times 10 ms, and
 * kills a hung child, so a deadlocked handler fails the test instead of stalling it.
 */
#include "gui/diag/crash_handler.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "gui/diag/log_file.h"
#include "platform/fatal_signals.h"
#include "tests/support/child_process.h"

namespace {
void faultOnProtectedPage() {
    // Storing to a PROT_NONE page raises SIGSEGV; volatile keeps the compiler from removing the
    // store.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

void crashBy(int sig) {
    switch (sig) {
        case SIGSEGV: faultOnProtectedPage(); break;
        case SIGABRT: std::abort();
        // SIGFPE and SIGBUS are raised directly instead of being caused.
        default: raise(sig); break;
    }
}

// Runs body in a child whose log goes to appdata; returns the wait status.
int runChild(const std::string& appdata, void (*body)(int), int arg) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("APPDATA", appdata.c_str(), 1);
        installCrashHandler();
        writeLogLine("[gui] before the crash");
        body(arg);
        // Reached only if the body returned; a normal exit then fails the WIFSIGNALED checks.
        _exit(0);
    }
    int status = 0;
    // The child must end on its own; never wait forever.
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "child hung";
    return status;
}

// The handler writes to a fixed subfolder of the APPDATA given to the child.
std::string logOf(const TempDir& dir) { return readWholeFile(dir.path() + "/HalvorineVivuvoz/halvorine-vivuvoz.log"); }

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Searching again from at + 1 also counts matches that overlap.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST(CrashHandler, WritesOneLineAndTheProcessDiesOfItsSignal) {
    struct Case {
        int sig;
        const char* text;
    };
    for (Case c : {Case{SIGSEGV, "[crash] signal 11 (SIGSEGV) at 0x"}, Case{SIGABRT, "[crash] signal 6 (SIGABRT)"},
                   Case{SIGFPE, "[crash] signal 8 (SIGFPE)"}, Case{SIGBUS, "[crash] signal 7 (SIGBUS)"}}) {
        TempDir dir;
        int status = runChild(dir.path(), crashBy, c.sig);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.text << " status " << status;
        EXPECT_EQ(WTERMSIG(status), c.sig);
        std::string log = logOf(dir);
        // rfind from position 0 checks that the log starts with the line written before the crash,
        // so the crash line was added after it.
        EXPECT_EQ(log.rfind("[gui] before the crash\n", 0), 0u) << log;
        EXPECT_EQ(count(log, "[crash] "), 1u) << log;
        EXPECT_NE(log.find(c.text), std::string::npos) << log;
        // Frames follow, some of them inside the executable.
        EXPECT_NE(log.find(", frames: "), std::string::npos) << log;
        EXPECT_NE(log.find(" +"), std::string::npos) << log;
        EXPECT_EQ(log.back(), '\n');
    }
}

TEST(CrashHandler, AFaultInsideTheWriterStillEndsTheProcess) {
    TempDir dir;
    int status = runChild(
        dir.path(),
        [](int) {
            // The writer set here faults inside the handler, yet the process must still die of
            // SIGSEGV and the log must still hold exactly one [crash] line.
            setCoreCrashWriter([](int, void*, void* const*, int) { faultOnProtectedPage(); });
            faultOnProtectedPage();
        },
        0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(count(logOf(dir), "[crash] "), 1u);
}

TEST(CrashHandler, TwoThreadsCrashingAtOnceDoNotHang) {
    TempDir dir;
    int status = runChild(
        dir.path(),
        [](int) {
            std::thread other([] { faultOnProtectedPage(); });
            faultOnProtectedPage();
            other.join();
        },
        0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // At least one line is required, not exactly one, because either thread or both may be
    // reported.
    EXPECT_GE(count(logOf(dir), "[crash] "), 1u);
}
