#pragma once
// What the main window keeps for snapshots, toasts and recordings. GUI thread only.
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/timer.h>

class ToastPopup;

struct KeepingState {
    using Clock = std::chrono::steady_clock;

    ToastPopup* toast = nullptr;  // the one toast, or null; a child of the main window

    // Recording time limits: one one-shot timer per recording camera. A timer
    // that fired is retired, not deleted in its own handler; retired timers go
    // at the next change of the map.
    std::map<int, std::unique_ptr<wxTimer>> limits;
    std::vector<std::unique_ptr<wxTimer>> retired;

    // Recording cameras and when their recording started (steady clock), for
    // the badges; one clock ticks every badge while any camera records.
    std::map<int, Clock::time_point> since;
    std::map<int, std::string> paths;  // the file each recording camera writes
    // Cameras whose start was asked for and whose file is not open yet (the
    // core opens it at the first keyframe): their button stops the start,
    // and no badge shows until the core reports the file open.
    std::set<int> starting;
    wxTimer badgeClock;

    // Recording paths handed to the core whose recordings have not ended: a
    // file appears only at the first keyframe, so these names are taken too.
    std::set<std::string> handedOut;

    // Snapshots of cameras whose cell shows frames scaled down: each waits
    // (the core asked for full-size frames) until a full-size frame is on
    // screen or its deadline passes; one clock checks them while any waits.
    struct PendingSnapshot {
        Clock::time_point deadline;
        std::string folder;  // where the file goes and its name, fixed at the click
        std::string stem;
    };
    std::map<int, PendingSnapshot> pendingShots;
    wxTimer shotClock;
};
