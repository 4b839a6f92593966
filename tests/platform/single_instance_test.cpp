// One program per configuration file, at the OS layer: who gets the lock, and
// what a later start hears from a first that answers, hangs, or is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "tests/support/child_process.h"

TEST(SingleInstance, TheLockDecidesAndALaterStartHearsOnlyAnAnsweringFirst) {
    TempDir dir;
    const std::string config = dir.path() + "/halvorine-vivuvoz.xml";
    const std::string other = dir.path() + "/other/halvorine-vivuvoz.xml";
    std::string why;

    auto first = std::make_unique<SingleInstance>();
    ASSERT_EQ(first->claim(config), SingleInstance::Claim::First);
    EXPECT_TRUE(first->failure().empty()) << first->failure();
    ASSERT_GE(first->requestFd(), 0);

    SingleInstance second;
    EXPECT_EQ(second.claim(config), SingleInstance::Claim::AlreadyRunning);

    // The first's GUI does not look (busy or hung): the later start gives up, and the
    // request waiting in the first's queue is taken later without blocking.
    EXPECT_FALSE(askRunningInstanceToRaise(config, 300, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(first->takeRequests(), 1);
    EXPECT_EQ(first->takeRequests(), 0);  // nothing waiting: returns at once

    // A first that answers.
    std::atomic<bool> stop{false};
    std::thread gui([&] {
        while (!stop.load()) {
            first->takeRequests();
            usleep(10 * 1000);
        }
    });
    why.clear();
    EXPECT_TRUE(askRunningInstanceToRaise(config, 20000, &why)) << why;
    stop = true;
    gui.join();

    // Another configuration file runs beside it.
    ASSERT_EQ(::system(("mkdir -p '" + dir.path() + "/other'").c_str()), 0);
    SingleInstance beside;
    EXPECT_EQ(beside.claim(other), SingleInstance::Claim::First);

    // The first is gone: its lock goes with it, and the next start is first.
    first.reset();
    EXPECT_FALSE(askRunningInstanceToRaise(config, 200, &why));
    SingleInstance next;
    EXPECT_EQ(next.claim(config), SingleInstance::Claim::First);

    // A lock file that cannot be opened is a failure that says which file.
    const std::string blocked = dir.path() + "/blocked.xml";
    ASSERT_EQ(::system(("mkdir '" + blocked + ".lock'").c_str()), 0);
    SingleInstance refused;
    EXPECT_EQ(refused.claim(blocked), SingleInstance::Claim::Failed);
    EXPECT_NE(refused.failure().find(blocked + ".lock"), std::string::npos) << refused.failure();
}

// The lock is the process's: a child process on the same file sees it taken.
TEST(SingleInstance, AnotherProcessFindsTheLockTaken) {
    TempDir dir;
    const std::string config = dir.path() + "/halvorine-vivuvoz.xml";
    SingleInstance first;
    ASSERT_EQ(first.claim(config), SingleInstance::Claim::First);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance later;
        _exit(later.claim(config) == SingleInstance::Claim::AlreadyRunning ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(TerminationSignals, EachSignalBecomesOneReadableRequest) {
    const int fd = watchTerminationSignals();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(watchTerminationSignals(), fd);  // once per process
    EXPECT_EQ(takeTerminationSignal(fd), 0);   // nothing waiting: returns at once
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(raise(signal), 0);  // the process goes on
        EXPECT_EQ(takeTerminationSignal(fd), signal);
        EXPECT_EQ(takeTerminationSignal(fd), 0);
    }
    // Once restored, a signal ends the process again (in a child, which the parent sees end).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        restoreTerminationSignals();
        raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}
