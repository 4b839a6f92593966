#include "platform/fatal_signals.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/signal_stack.h"

namespace {
std::atomic<CrashWriter> coreWriter{nullptr};
std::atomic<CrashWriter> guiWriter{nullptr};
std::atomic<bool> installed{false};
// Thread id of the thread whose crash is being written, 0 when none.
std::atomic<long> crashingThread{0};
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
// How long a second crashing thread waits for the first one's line.
constexpr int kWaitSteps = 200;
constexpr long kWaitStepNs = 10'000'000;

// Restores the default action and re-raises: the process dies of sig. For a
// fault, returning from the handler re-runs the faulting instruction, which
// then meets the default action too.
void dieOf(int sig) {
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(sig);
}

void waitForOtherCrash() {
    struct timespec step{0, kWaitStepNs};
    for (int i = 0; i < kWaitSteps; ++i) nanosleep(&step, nullptr);
}

void dispatch(int sig, siginfo_t* info, void*) {
    long self = static_cast<long>(syscall(SYS_gettid));
    long expected = 0;
    if (!crashingThread.compare_exchange_strong(expected, self)) {
        // A fault inside a writer dies at once; a second thread gives the
        // first one time to write its line (the first one's re-raise ends us).
        if (expected != self) waitForOtherCrash();
        dieOf(sig);
        return;
    }
    void* frames[48];
    int n = backtrace(frames, 48);
    void* addr = info ? info->si_addr : nullptr;
    if (CrashWriter w = guiWriter.load()) w(sig, addr, frames, n);
    if (CrashWriter w = coreWriter.load()) w(sig, addr, frames, n);
    dieOf(sig);
}
}  // namespace

void installFatalSignalDispatcher() {
    if (installed.exchange(true)) return;
    void* prime[1];
    backtrace(prime, 1);  // loads libgcc now, not inside the handler
    installThreadSignalStack();
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa{};
    sa.sa_sigaction = dispatch;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) sigaction(s, &sa, nullptr);
}

void setCoreCrashWriter(CrashWriter writer) { coreWriter.store(writer); }
void setGuiCrashWriter(CrashWriter writer) { guiWriter.store(writer); }
