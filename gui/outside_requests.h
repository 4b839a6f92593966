#pragma once
// Requests that reach the window from outside the program: a termination
// signal (kill, Ctrl+C, the end of the session) closes the main frame through
// its normal close (placement saved, recordings finished), and a later start
// on the same configuration file brings the window forward. Both arrive as
// readable descriptors watched by the GUI loop, so the GUI thread never waits
// on them.

class SingleInstance;

// Before the GUI starts: where the requests come from. instance may be null
// (no configuration file); signalFd -1 when the signals keep their default action.
void setOutsideRequestSources(SingleInstance* instance, int signalFd);
// GUI thread, once the main frame exists.
void watchOutsideRequests();
// GUI thread: closes the main frame as its close button would, once any
// modal dialog open over it has been cancelled.
void closeMainWindow();
// GUI thread, before the application object goes.
void stopWatchingOutsideRequests();
