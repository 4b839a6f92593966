#pragma once
// The GUI's copies of the shared records and the gates of every post from the
// core. Fields grouped by who may touch them; the clang build checks the
// GUARDED_BY ones.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "boundary/core_callbacks.h"
#include "boundary/state_records.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

class MainFrame;
class App;

// Set by gui_run before the core starts, read-only after.
extern CoreCallbacks guiCallbacks;
extern void* coreContext;

// The copies, each under its own mutex (stateMutex first when both); taken
// only through the accessors below.
extern Mutex stateMutex;
extern Mutex layoutsMutex ACQUIRED_AFTER(stateMutex);
extern StateSnapshot guiState GUARDED_BY(stateMutex);
extern std::vector<LayoutRecord> guiLayouts GUARDED_BY(layoutsMutex);

// The gates: written on the GUI thread, read by any thread before it posts.
// closing is set once when the window starts to close (cleared by gui_run).
extern std::atomic<bool> closing;
extern std::atomic<MainFrame*> mainFrame;
// The application object while it can take queued calls; null before gui_run
// creates it and once it is being torn down.
extern std::atomic<App*> guiApp;

// Locked access to the copies: the function runs with the mutex held and gets
// the copy; what it returns is returned (by value). Nothing else takes
// stateMutex or layoutsMutex. The function must not call the core or show a
// window.
template <class F>
auto readState(F&& f) {
    MutexLock lock(stateMutex);
    return f(static_cast<const StateSnapshot&>(guiState));
}
template <class F>
auto editState(F&& f) {
    MutexLock lock(stateMutex);
    return f(guiState);
}
template <class F>
auto readLayouts(F&& f) {
    MutexLock lock(layoutsMutex);
    return f(static_cast<const std::vector<LayoutRecord>&>(guiLayouts));
}
template <class F>
auto editLayouts(F&& f) {
    MutexLock lock(layoutsMutex);
    return f(guiLayouts);
}
// The configuration file the previous run could not write its last change
// to, as the core told before gui_run ("" when none); taking it clears it, so
// the window tells it once.
std::string takeUnsavedLastRun();

// Both copies, in the one lock order (stateMutex first).
template <class F>
auto editStateAndLayouts(F&& f) {
    MutexLock state(stateMutex);
    MutexLock layouts(layoutsMutex);
    return f(guiState, guiLayouts);
}
