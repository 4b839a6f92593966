// One program per configuration file, at the OS layer: who gets the lock, what
// a later start hears from a first that answers, hangs, is ending or is gone,
// and what neither side accepts from another user.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/instance_key.h"
#include "platform/single_instance.h"
#include "platform/start_claim.h"
#include "platform/termination_signals.h"
#include "tests/support/child_process.h"
#include "tests/support/closing_copy.h"
#include "tests/support/eventually.h"
#include "tests/support/name_squatter.h"

namespace {
using Outcome = StartClaim::Outcome;
constexpr uid_t kNobody = 65534;

// A configuration folder and a runtime folder of the test's own.
struct Place {
    TempDir dir;
    TempDir runtime;
    std::string config = dir.path() + "/halvorine-vivuvoz.xml";
    Place() { setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
};

// Answers the instance's requests on a thread of its own, as the GUI loop does.
class Answering {
public:
    explicit Answering(SingleInstance& instance)
        : thread_([this, &instance] {
              while (!stop_.load()) {
                  answered_ += instance.takeRequests().answered;
                  usleep(10 * 1000);
              }
          }) {}
    ~Answering() {
        stop_ = true;
        thread_.join();
    }
    int answered() const { return answered_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};
}  // namespace

TEST(SingleInstance, TheLockDecidesAndALaterStartHearsOnlyAnAnsweringFirst) {
    Place place;
    const std::string other = place.dir.path() + "/other/halvorine-vivuvoz.xml";

    auto first = std::make_unique<SingleInstance>();
    ASSERT_EQ(first->claim(place.config), SingleInstance::Claim::First);
    EXPECT_TRUE(first->failure().empty()) << first->failure();
    EXPECT_TRUE(first->holdsLockFile());
    EXPECT_EQ(first->lockPath().rfind(place.runtime.path() + "/halvorine-vivuvoz/", 0), 0u) << first->lockPath();
    ASSERT_GE(first->requestFd(), 0);

    SingleInstance second;
    EXPECT_EQ(second.claim(place.config), SingleInstance::Claim::Busy);

    // The first's GUI does not look (busy or hung): no answer yet; the request
    // waits in the first's queue, is taken later without blocking and answered once.
    RaiseRequest ask(place.config);
    EXPECT_EQ(ask.wait(200), RaiseRequest::Answer::Waiting);
    EXPECT_TRUE(ask.reachedListener());
    EXPECT_EQ(first->takeRequests().answered, 1);
    EXPECT_EQ(first->takeRequests().answered, 0);  // nothing waiting: returns at once
    EXPECT_EQ(ask.wait(5000), RaiseRequest::Answer::Answered);

    // A start while the first answers is brought forward.
    {
        Answering gui(*first);
        const StartClaim start = claimStart(second, place.config, 20000);
        EXPECT_EQ(start.outcome, Outcome::Raised) << start.note;
    }
    // A first that never answers: the start is refused, and says so.
    const StartClaim unanswered = claimStart(second, place.config, 300);
    EXPECT_EQ(unanswered.outcome, Outcome::NoAnswer);
    EXPECT_NE(unanswered.note.find("does not answer"), std::string::npos) << unanswered.note;
    first->takeRequests();

    // Another configuration file runs beside it.
    ASSERT_EQ(mkdir((place.dir.path() + "/other").c_str(), 0700), 0);
    SingleInstance beside;
    EXPECT_EQ(beside.claim(other), SingleInstance::Claim::First);

    // The first is gone: its lock and its name go with it, and the next start runs.
    first.reset();
    SingleInstance next;
    const StartClaim after = claimStart(next, place.config, 300);
    EXPECT_EQ(after.outcome, Outcome::Run) << after.note;
    EXPECT_TRUE(after.saveable);
}

// The lock file deleted under a running copy: the socket name still keeps a
// second copy from running, and the first makes and takes its file again.
TEST(SingleInstance, ADeletedLockFileLetsNoSecondCopyRun) {
    Place place;
    ASSERT_EQ(chmod(place.dir.path().c_str(), 0770), 0);  // no lock file in a folder others may change: the name alone
    SingleInstance first;
    ASSERT_EQ(first.claim(place.config), SingleInstance::Claim::First);
    const std::string lock = first.lockPath();
    ASSERT_EQ(unlink(lock.c_str()), 0);

    SingleInstance second;
    EXPECT_EQ(second.claim(place.config), SingleInstance::Claim::NameTaken);
    {
        Answering gui(first);
        const StartClaim start = claimStart(second, place.config, 20000);
        EXPECT_EQ(start.outcome, Outcome::Raised) << start.note;
    }
    EXPECT_EQ(claimStart(second, place.config, 300).outcome, Outcome::NoAnswer);
    first.takeRequests();

    // The second start made a new file at the path and let it go: the first takes it.
    const std::string note = first.keepLock();
    EXPECT_NE(note.find("made and taken again"), std::string::npos) << note;
    EXPECT_EQ(first.keepLock(), "");  // nothing more to do
    SingleInstance third;
    EXPECT_EQ(third.claim(place.config), SingleInstance::Claim::Busy);

    // Deleted again, and then the whole runtime folder.
    ASSERT_EQ(unlink(lock.c_str()), 0);
    EXPECT_NE(first.keepLock().find("made and taken again"), std::string::npos);
    ASSERT_EQ(std::system(("rm -rf '" + place.runtime.path() + "/halvorine-vivuvoz'").c_str()), 0);
    EXPECT_NE(first.keepLock().find("made and taken again"), std::string::npos);
    EXPECT_EQ(third.claim(place.config), SingleInstance::Claim::Busy);
}

// A copy that is ending stops listening at once and lets go of the lock when
// its process ends: a start meanwhile waits for the lock and runs.
TEST(SingleInstance, AStartDuringTheLastCopysExitRuns) {
    Place place;
    ClosingCopy ending(place.config, "", std::chrono::milliseconds(1500));  // its last save and teardown
    ASSERT_TRUE(ending.ready());
    SingleInstance next;
    EXPECT_EQ(next.claim(place.config), SingleInstance::Claim::Busy);  // still ending
    const StartClaim start = claimStart(next, place.config, 20000);
    EXPECT_EQ(start.outcome, Outcome::Run) << start.note;
    EXPECT_EQ(ending.end(), 0);
}

// Where the runtime folder cannot be had the lock file lives in the
// configuration's own folder, and settings are saved.
TEST(SingleInstance, WithoutARuntimeFolderTheLockFileIsInTheConfigurationsFolder) {
    Place place;
    ASSERT_TRUE(writeWholeFile(place.runtime.path() + "/halvorine-vivuvoz", "not a folder"));
    SingleInstance first;
    const StartClaim start = claimStart(first, place.config, 300);
    EXPECT_EQ(start.outcome, Outcome::Run);
    EXPECT_TRUE(first.holdsLockFile());
    EXPECT_EQ(first.lockPath().rfind(place.dir.path() + "/", 0), 0u) << first.lockPath();
    EXPECT_TRUE(start.saveable);
    EXPECT_NE(start.note.find("no runtime folder"), std::string::npos) << start.note;
    SingleInstance second;
    EXPECT_EQ(claimStart(second, place.config, 300).outcome, Outcome::NoAnswer);
}

// A copy that has closed its window holds the lock while it ends (its last
// save may wait on the disk): a start meanwhile is told so, not that the copy
// does not answer.
TEST(SingleInstance, AStartWhileTheCopyIsClosingIsToldSo) {
    Place place;
    ClosingCopy ending(place.config);  // its last save waits until let go
    ASSERT_TRUE(ending.ready());
    SingleInstance next;
    const StartClaim start = claimStart(next, place.config, 500);
    EXPECT_EQ(start.outcome, Outcome::Closing) << start.note;
    EXPECT_EQ(ending.end(), 0);
}

// The lock is the process's: a child process on the same file sees it taken.
TEST(SingleInstance, AnotherProcessFindsTheLockTaken) {
    Place place;
    SingleInstance first;
    ASSERT_EQ(first.claim(place.config), SingleInstance::Claim::First);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance later;
        _exit(later.claim(place.config) == SingleInstance::Claim::Busy ? 0 : 1);
    }
    EXPECT_EQ(exitCodeOf(child), 0);
}

// Another user connects to the socket: refused unanswered, counted with its
// user id. The name is predictable, so the test connects to it by name.
TEST(SingleInstance, AnotherUsersConnectionIsRefusedUnanswered) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    Place place;
    SingleInstance first;
    ASSERT_EQ(first.claim(place.config), SingleInstance::Claim::First);
    const InstanceKey key = instanceKeyOf(place.config);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&key.address), key.addressLength) != 0) _exit(3);
        (void)!send(fd, "R", 1, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char answer = 0;
        if (poll(&p, 1, 20000) != 1) _exit(4);
        _exit(recv(fd, &answer, 1, 0) <= 0 ? 0 : 5);  // closed (or reset) without a byte
    }
    SingleInstance::Requests taken;
    EXPECT_TRUE(eventually([&] {
        const SingleInstance::Requests now = first.takeRequests();
        taken.answered += now.answered;
        taken.refused += now.refused;
        if (now.refused > 0) taken.refusedUid = now.refusedUid;
        return taken.refused > 0;
    }, std::chrono::seconds(20)));
    EXPECT_EQ(taken.answered, 0);
    EXPECT_EQ(taken.refusedUid, kNobody);
    EXPECT_EQ(exitCodeOf(child), 0);
}

// Another user took the socket name first: the owner's first start runs
// (the lock file is its own) without being reachable, and its next start says
// whose the socket is instead of claiming the window came forward.
TEST(SingleInstance, ANameTakenByAnotherUserIsToldNotClaimedAsSuccess) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    Place place;
    const NameSquatter squatter(place.config, NameSquatter::Answers::LikeTheProgram);
    ASSERT_TRUE(squatter.ready());

    SingleInstance owner;
    const StartClaim first = claimStart(owner, place.config, 2000);
    EXPECT_EQ(first.outcome, Outcome::Run) << first.note;
    EXPECT_TRUE(first.saveable);
    EXPECT_EQ(owner.requestFd(), -1);
    EXPECT_NE(first.note.find("another user (uid 65534)"), std::string::npos) << first.note;

    SingleInstance later;
    const StartClaim next = claimStart(later, place.config, 2000);
    EXPECT_EQ(next.outcome, Outcome::OtherUser);
    EXPECT_NE(next.note.find("another user (uid 65534)"), std::string::npos) << next.note;
}

// Another user made the runtime folder first (XDG_RUNTIME_DIR unset, so it is
// /tmp/halvorine-vivuvoz-<uid>) and binds the socket name: the first start
// keeps its lock in the configuration's folder and saves; no later start runs
// beside it, neither one that meets the same folder nor one that finds the
// runtime folder usable again.
TEST(SingleInstance, ARuntimeFolderAndSocketNameOfAnotherUserStillKeepOneCopy) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    Place place;
    const std::string spoiled = place.runtime.path() + "/halvorine-vivuvoz";
    ASSERT_EQ(mkdir(spoiled.c_str(), 0700), 0);
    ASSERT_EQ(chown(spoiled.c_str(), kNobody, kNobody), 0);
    NameSquatter squatter(place.config, NameSquatter::Answers::Never);
    ASSERT_TRUE(squatter.ready());

    SingleInstance first;
    const StartClaim start = claimStart(first, place.config, 2000);
    EXPECT_EQ(start.outcome, Outcome::Run) << start.note;
    EXPECT_TRUE(start.saveable) << start.note;
    EXPECT_EQ(first.lockPath().rfind(place.dir.path() + "/", 0), 0u) << first.lockPath();

    SingleInstance second;
    const StartClaim next = claimStart(second, place.config, 2000);
    EXPECT_EQ(next.outcome, Outcome::OtherUser) << next.note;

    // The other user lets go of both: a start that now has the runtime folder
    // and the name still finds the first copy's lock.
    squatter.end();
    ASSERT_EQ(rmdir(spoiled.c_str()), 0);
    SingleInstance third;
    EXPECT_EQ(third.claim(place.config), SingleInstance::Claim::Busy);
}

// One start has the runtime folder and another cannot have it (another user
// spoiled it, or its XDG_RUNTIME_DIR is unset) while the socket name is
// squatted: whichever comes first, and when both come at the same instant,
// one runs. Each copy holds the configuration folder's lock too.
namespace {
enum class Order { WithFolderFirst, WithoutFolderFirst, SameInstant };

struct TwoStarts {
    Place place;
    TempDir spoiledRuntime;  // its "halvorine-vivuvoz" is a file, not a folder
    TwoStarts() { EXPECT_TRUE(writeWholeFile(spoiledRuntime.path() + "/halvorine-vivuvoz", "not a folder")); }
    const std::string& runtimeOf(bool withFolder) const {
        return withFolder ? place.runtime.path() : spoiledRuntime.path();
    }
};

// In a process of its own: claims with the given runtime folder, says 'R' when
// it runs (else 'N'), and holds its claim until the test closes the socket.
pid_t startCopy(const std::string& config, const std::string& runtime, int go, int told) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    char byte = 0;
    if (go >= 0 && read(go, &byte, 1) != 1) _exit(2);
    SingleInstance instance;
    const StartClaim start = claimStart(instance, config, 500);
    const char ran = start.outcome == Outcome::Run ? 'R' : 'N';
    (void)!write(told, &ran, 1);
    (void)!read(told, &byte, 1);  // held until the test says so
    _exit(0);
}

int copiesThatRan(const TwoStarts& starts, Order order) {
    int told[2][2], go[2];
    for (auto& pair : told)
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    if (pipe2(go, O_CLOEXEC) != 0) return -1;
    const bool together = order == Order::SameInstant;
    const bool withFirst = order != Order::WithoutFolderFirst;
    pid_t pids[2];
    int ran = 0;
    for (int k = 0; k < 2; ++k) {
        const bool withFolder = (k == 0) == withFirst;
        pids[k] = startCopy(starts.place.config, starts.runtimeOf(withFolder), together ? go[0] : -1, told[k][1]);
        if (together) continue;
        char byte = 0;
        if (read(told[k][0], &byte, 1) == 1 && byte == 'R') ++ran;  // the first has claimed before the second starts
    }
    if (together) {
        (void)!write(go[1], "xx", 2);
        for (auto& pair : told) {
            char byte = 0;
            if (read(pair[0], &byte, 1) == 1 && byte == 'R') ++ran;
        }
    }
    for (int k = 0; k < 2; ++k) (void)!write(told[k][0], "x", 1);  // both let go (each holds the other's ends too)
    for (int k = 0; k < 2; ++k) {
        close(told[k][0]);
        close(told[k][1]);
        exitCodeOf(pids[k]);
    }
    close(go[0]);
    close(go[1]);
    return ran;
}
}  // namespace

TEST(SingleInstance, StartsWithAndWithoutTheRuntimeFolderKeepOneCopyInEitherOrder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to take the socket name as another user";
    TwoStarts starts;
    NameSquatter squatter(starts.place.config, NameSquatter::Answers::Never);
    ASSERT_TRUE(squatter.ready());
    const struct {
        Order order;
        int rounds;
    } cases[] = {{Order::WithFolderFirst, 1}, {Order::WithoutFolderFirst, 1}, {Order::SameInstant, 6}};
    for (const auto& c : cases)
        for (int round = 0; round < c.rounds; ++round)
            EXPECT_EQ(copiesThatRan(starts, c.order), 1) << "order " << static_cast<int>(c.order) << " round " << round;
}

// A copy whose window has closed tells later starts what it waits for while
// it holds the lock, and once it lets go a later start runs beside the
// process that is still ending.
TEST(SingleInstance, AClosingCopyTellsWhatItWaitsForAndLetsGoBeforeItEnds) {
    Place place;
    SingleInstance closing;
    ASSERT_EQ(closing.claim(place.config), SingleInstance::Claim::First);
    closing.stopListening();
    closing.tellClosing("saving its settings: /net/home does not answer");
    SingleInstance next;
    const StartClaim refused = claimStart(next, place.config, 300);
    EXPECT_EQ(refused.outcome, Outcome::Closing) << refused.note;
    EXPECT_EQ(refused.waitsFor, "saving its settings: /net/home does not answer");

    std::thread letGo([&] { closing.letGo(); });  // the saver's thread, after the last write
    letGo.join();
    EXPECT_FALSE(closing.holdsLockFile());
    EXPECT_EQ(closing.keepLock(), "");  // it does not take the file back
    const StartClaim after = claimStart(next, place.config, 20000);  // the configuration folder's lock goes a moment later
    EXPECT_EQ(after.outcome, Outcome::Run) << after.note;
    EXPECT_EQ(closingNoteOf(place.config), "");  // the new holder's file says nothing
}

// A start with the runtime folder holds the configuration folder's lock for
// its whole life: a later start without the runtime folder finds it taken.
TEST(SingleInstance, EachCopyHoldsTheConfigurationFoldersLockToo) {
    Place place;
    SingleInstance first;
    ASSERT_EQ(first.claim(place.config), SingleInstance::Claim::First);
    first.stopListening();  // the socket name alone would keep the second out
    ASSERT_TRUE(writeWholeFile(place.dir.path() + "/spoiled", "not a folder"));
    setenv("XDG_RUNTIME_DIR", (place.dir.path() + "/spoiled").c_str(), 1);
    SingleInstance second;
    EXPECT_EQ(second.claim(place.config), SingleInstance::Claim::Busy);
}

// Out of descriptors, an accept fails: the failure is told (so the GUI stops
// watching for a while) and the start's connection keeps waiting, to be
// answered once descriptors are free again.
TEST(SingleInstance, AnAcceptOutOfDescriptorsIsToldAndTheRequestWaits) {
    Place place;
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        SingleInstance instance;
        if (instance.claim(place.config) != SingleInstance::Claim::First) _exit(1);
        (void)!write(ready[1], "x", 1);
        char byte = 0;
        if (read(go[0], &byte, 1) != 1) _exit(2);  // the start has connected
        const rlimit low{static_cast<rlim_t>(instance.requestFd() + 8), static_cast<rlim_t>(instance.requestFd() + 8)};
        if (setrlimit(RLIMIT_NOFILE, &low) != 0) _exit(3);
        int spare = -1;
        while (true) {  // every descriptor the limit allows is taken
            const int fd = dup(0);
            if (fd < 0) break;
            spare = fd;
        }
        const SingleInstance::Requests starved = instance.takeRequests();
        if (starved.acceptError != EMFILE || starved.answered != 0) _exit(4);
        close(spare);
        _exit(instance.takeRequests().answered == 1 ? 0 : 5);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    RaiseRequest ask(place.config);
    EXPECT_EQ(ask.wait(10), RaiseRequest::Answer::Waiting);
    ASSERT_TRUE(ask.reachedListener());
    ASSERT_EQ(write(go[1], "x", 1), 1);
    EXPECT_EQ(ask.wait(20000), RaiseRequest::Answer::Answered) << ask.why();
    EXPECT_EQ(exitCodeOf(first), 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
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
