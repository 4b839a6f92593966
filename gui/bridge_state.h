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

// Locked access to the copies: the function runs with the mutex held and gets
// the copy; what it returns is returned (by value). Nothing else takes
// stateMutex or layoutsMutex. The function must not call the core or show a
// window.
template <class F>
auto readState(F&& f) {
    std::lock_guard<std::mutex> lock(stateMutex);
    return f(static_cast<const StateSnapshot&>(guiState));
}
template <class F>
auto editState(F&& f) {
    std::lock_guard<std::mutex> lock(stateMutex);
    return f(guiState);
}
template <class F>
auto readLayouts(F&& f) {
    std::lock_guard<std::mutex> lock(layoutsMutex);
    return f(static_cast<const std::vector<LayoutRecord>&>(guiLayouts));
}
template <class F>
auto editLayouts(F&& f) {
    std::lock_guard<std::mutex> lock(layoutsMutex);
    return f(guiLayouts);
}
// Both copies, in the one lock order (stateMutex first).
template <class F>
auto editStateAndLayouts(F&& f) {
    std::lock_guard<std::mutex> state(stateMutex);
    std::lock_guard<std::mutex> layouts(layoutsMutex);
    return f(guiState, guiLayouts);
}
