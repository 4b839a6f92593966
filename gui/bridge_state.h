#pragma once
// The GUI's copies of the shared records and the gates of every post from the
// core. Written on the GUI thread; the gates are read by core threads.

#include <atomic>
#include <mutex>
#include <vector>

#include "boundary/core_callbacks.h"
#include "boundary/state_records.h"

class MainFrame;
class App;

extern CoreCallbacks guiCallbacks;
extern void* coreContext;
extern StateSnapshot guiState;             // guarded by stateMutex
extern std::vector<LayoutRecord> guiLayouts;  // guarded by layoutsMutex; stateMutex first when both
extern std::mutex stateMutex;
extern std::mutex layoutsMutex;
extern std::atomic<bool> closing;
extern std::atomic<MainFrame*> mainFrame;
// The application object while it can take queued calls; null before gui_run
// creates it and once it is being torn down.
extern std::atomic<App*> guiApp;
