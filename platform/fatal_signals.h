#pragma once
// One process-wide dispatcher for fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGTRAP, SIGABRT): runs on the alternate signal stack, calls the GUI's crash
// writer, then the core's, then restores the default action and re-raises.
// Writers must be async-signal-safe (write(2) only; no locks, no allocation).

using CrashWriter = void (*)(int signal, void* fault_address, void* const* frames, int frame_count);

// Installs the dispatcher (idempotent), primes backtrace(), ignores SIGPIPE.
void installFatalSignalDispatcher();
void setCoreCrashWriter(CrashWriter writer);
void setGuiCrashWriter(CrashWriter writer);
