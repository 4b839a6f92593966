#pragma once
// One PTZ back end of a camera's command worker (ONVIF PTZ service or Dahua
// RPC2): it runs the PTZ commands, records which axes it set moving, stops
// them on request, and says when it needs idle-time work (watchdogs,
// keep-alives). A back end belongs to the worker thread.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/control/ptz_session.h"
#include "foundation/core_error.h"
#include "core/runtime_records.h"

class PtzBackend {
public:
    virtual ~PtzBackend() = default;
    virtual bool isDahua() const = 0;
    // A PTZ command (move, nudge, stop, home, presets, area zoom).
    virtual Status run(CameraObject* object, const PtzSession& session, const PtzCommand& command) = 0;
    // True while a move this back end started may still run on the camera.
    virtual bool hasRecordedMove() const = 0;
    // Stops every recorded move with the last session a command ran with
    // (also when the camera takes no commands any more); `why` goes to the log.
    virtual Status stopRecordedMoves(const char* why) = 0;
    // When idleWork wants to run (monotonic ms), or none.
    virtual std::optional<int64_t> nextDeadline() const = 0;
    // The work due at nextDeadline; accepting: the camera still takes commands.
    virtual void idleWork(bool accepting) = 0;
    // The end of the back end: recorded moves are stopped, sessions closed.
    virtual void shutdown() = 0;
};

std::unique_ptr<PtzBackend> makeOnvifPtzBackend(int32_t camera);
std::unique_ptr<PtzBackend> makeDahuaPtzBackend(int32_t camera);
