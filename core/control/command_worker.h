#pragma once
#include <cstdint>

#include "core/runtime_records.h"

// How long quitting waits in all for the command workers' last stops.
constexpr int64_t QUIT_STOP_BUDGET_MS = 1500;

// Starts the camera's command worker unless it already has one.
void startCommandWorker(CameraObject* object, int32_t camera);

// The camera takes no more commands: queued commands other than stops are
// dropped, and a stop and a focus stop are queued that stop whatever the
// worker set moving (with the session it ran on). For pause, disconnect,
// delete and the start of a reconnect.
void stopRecordedMoves(ControlState& control);

// Quit: every camera's worker is told to exit, which stops its recorded moves
// (a queued stop first, whatever else waits) and logs out; waits for them, in
// parallel, until deadline_ms (monotonic) at the latest.
void stopAllMovesBeforeExit(int64_t deadline_ms);
