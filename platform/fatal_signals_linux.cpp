#include "platform/fatal_signals.h"

#include <atomic>
#include <csignal>
#include <execinfo.h>
#include <unistd.h>

#include "platform/signal_stack.h"

namespace {
std::atomic<CrashWriter> coreWriter{nullptr};
std::atomic<CrashWriter> guiWriter{nullptr};
std::atomic<bool> installed{false};
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};

void dispatch(int sig, siginfo_t* info, void*) {
    void* frames[32];
    int n = backtrace(frames, 32);
    void* addr = info ? info->si_addr : nullptr;
    if (CrashWriter w = guiWriter.load()) w(sig, addr, frames, n);
    if (CrashWriter w = coreWriter.load()) w(sig, addr, frames, n);
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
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
