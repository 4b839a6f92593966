#pragma once
// A copy whose window has closed lets later starts on its configuration run as
// soon as its last save is written or given up, before it waits for anything
// else: PTZ stops, stream teardown, threads held by a share that does not
// answer. A process that lingers in the kernel on a frozen recordings folder
// then no longer keeps the next start out.

#include <chrono>
#include <string>

// The window has closed (on_quit, and again after gui_run for a run that
// never got there): the lock files and the socket go once the saves handed
// over so far are written, at once when none is waiting. Any thread.
void letGoOfClaimOnceSaved();
enum class LastSave {
    Written,   // or failed: nothing is left to land
    GivenUp,   // it never lands; the lock has gone
    Landing,   // its rename was under way: it lands, and the lock goes once it has
};
// At exit: waits up to allowed for the last save, telling later starts what
// the copy waits for meanwhile; when it does not finish, gives it up.
LastSave finishLastSave(const std::string& configPath, std::chrono::milliseconds allowed);
