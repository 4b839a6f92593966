#pragma once
// How a start on a configuration file goes on: it runs, or it has brought the
// copy already running on the file forward, or it is refused. The file is
// claimed before it is read, so a copy that is still ending has saved by the
// time it lets go of the lock.
#include <string>

class SingleInstance;

struct StartClaim {
    enum class Outcome {
        Run,        // this start runs on the file
        Raised,     // the running copy was asked to bring its window forward
        NoAnswer,   // a copy holds the file and does not answer (note says why)
        Closing,    // a copy holds the file but no longer listens: its window has closed and it is ending
        OtherUser,  // the copy's socket belongs to another user: nothing was asked (note says whose)
    };
    Outcome outcome = Outcome::Run;
    // Run: false when no lock of any kind could be had; then settings are not saved.
    bool saveable = true;
    std::string configPath;
    // Run: what keeps later starts from reaching this one, or the lock from being held; else why.
    std::string note;
    // Closing: what the closing copy said it waits for ("" when it said nothing).
    std::string waitsFor;
};

// A start that finds the file taken asks the holder to come forward and,
// while it waits up to timeoutMs for the answer, tries the lock again (a copy
// that is ending lets go of it and stops listening when its window closes).
StartClaim claimStart(SingleInstance& instance, const std::string& configPath, int timeoutMs);

// This process's claim, made once on the main thread: the first call claims
// (waiting up to 5 s as above), later calls hand back the same. The instance
// is held until the process ends.
const StartClaim& claimForThisProcess(const std::string& configPath);
// The claim made so far (null before the first call), and its instance.
const StartClaim* thisProcessClaim();
SingleInstance& thisProcessInstance();
// This process's window has closed: tells later starts what it still waits
// for, and lets go of its claim once its last save is written or given up
// (any thread).
void tellThisProcessClosing(const std::string& waitsFor);
void letGoOfThisProcessClaim();
