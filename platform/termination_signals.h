#pragma once
// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, the end of a session) turned into
// bytes on a pipe, so the GUI loop can watch the pipe and close the window the
// normal way instead of the process ending where it stands. The fatal-signal
// dispatcher is not involved: it keeps its own signals.

// Installs the handlers (the pipe is made once); returns its read end (non-blocking), or
// -1 when no pipe could be made (the signals then keep their default action).
int watchTerminationSignals();

// Reads every waiting signal without blocking; returns the last one, or 0.
int takeTerminationSignal(int fd);

// Once no loop watches the pipe (the window is gone), the signals end the
// process at once again.
void restoreTerminationSignals();
