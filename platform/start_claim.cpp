#include "platform/start_claim.h"

#include <cstdint>
#include <optional>

#include "foundation/monotonic_clock.h"
#include "platform/single_instance.h"

namespace {
constexpr int kAnswerTimeoutMs = 5000;
constexpr int kWaitSliceMs = 100;  // how often the lock is tried again while waiting

StartClaim runs(const SingleInstance& instance, const std::string& configPath) {
    StartClaim start;
    start.configPath = configPath;
    start.saveable = instance.holdsLockFile() || instance.requestFd() >= 0;
    start.note = instance.failure();
    return start;
}

StartClaim ends(SingleInstance& instance, StartClaim::Outcome outcome, const std::string& configPath,
               const std::string& note) {
    instance.release();  // a lock file made anew (the old one deleted) is not kept from the running copy
    StartClaim start;
    start.outcome = outcome;
    start.configPath = configPath;
    start.note = note;
    return start;
}

// Main thread only.
std::optional<StartClaim> processClaim;
}  // namespace

StartClaim claimStart(SingleInstance& instance, const std::string& configPath, int timeoutMs) {
    RaiseRequest ask(configPath);
    const int64_t end = monotonicMs() + timeoutMs;
    for (;;) {
        const SingleInstance::Claim claim = instance.claim(configPath);
        if (claim == SingleInstance::Claim::First) return runs(instance, configPath);
        const RaiseRequest::Answer answer = ask.wait(kWaitSliceMs);
        if (answer == RaiseRequest::Answer::Answered)
            return ends(instance, StartClaim::Outcome::Raised, configPath, "");
        // The name's holder is no copy of ours (it runs as another user, or it
        // never listened): when the lock file is free this start is the only
        // copy, and runs without being reachable.
        const bool nameSquatted = claim == SingleInstance::Claim::NameTaken &&
                                  (answer == RaiseRequest::Answer::OtherUser ||
                                   (monotonicMs() >= end && !ask.reachedListener()));
        if (nameSquatted) {
            instance.runWithoutListening("later starts cannot bring this window forward: the socket name is taken (" +
                                         ask.why() + ")");
            return runs(instance, configPath);
        }
        if (answer == RaiseRequest::Answer::OtherUser)
            return ends(instance, StartClaim::Outcome::OtherUser, configPath, ask.why());
        if (monotonicMs() < end) continue;
        // The lock is held but no one listens: the holder's window has gone
        // and it is still ending (its last save, its teardown).
        if (claim == SingleInstance::Claim::Busy && ask.noListener()) {
            StartClaim closing = ends(instance, StartClaim::Outcome::Closing, configPath, ask.why());
            closing.waitsFor = closingNoteOf(configPath);
            return closing;
        }
        return ends(instance, StartClaim::Outcome::NoAnswer, configPath, ask.why());
    }
}

const StartClaim& claimForThisProcess(const std::string& configPath) {
    if (!processClaim) processClaim = claimStart(thisProcessInstance(), configPath, kAnswerTimeoutMs);
    return *processClaim;
}

const StartClaim* thisProcessClaim() { return processClaim ? &*processClaim : nullptr; }

SingleInstance& thisProcessInstance() {
    static SingleInstance instance;  // held until the process ends: the core may save after the GUI is gone
    return instance;
}

void tellThisProcessClosing(const std::string& waitsFor) { thisProcessInstance().tellClosing(waitsFor); }

void letGoOfThisProcessClaim() { thisProcessInstance().letGo(); }
