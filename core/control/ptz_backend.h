#pragma once
// One PTZ back end of a camera's command worker (ONVIF PTZ service or Dahua
// RPC2): it runs the PTZ commands, records which axes it set moving, stops
// them on request, and says when it needs idle-time work (watchdogs,
// keep-alives). A back end belongs to the worker thread. Each back end has one
// row in ptz_backend.cpp, under the protocol value of foundation/ptz_protocols.h
// that the probe stores for a camera it steers.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/control/ptz_session.h"
#include "foundation/core_error.h"
#include "core/runtime_records.h"

class PtzBackend {
public:
    virtual ~PtzBackend() = default;
    // The protocol value of its row.
    virtual uint8_t protocol() const = 0;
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

struct PtzBackendRow {
    uint8_t protocol;  // the camera's ControlState::backend
    std::unique_ptr<PtzBackend> (*make)(int32_t camera);
    bool needs_profile_token;  // steers through the camera's ONVIF media profile tokens
    bool onvif_presets;        // its presets are ONVIF's, read again after one is saved or removed
};

// The row of a protocol; the ONVIF row for a value without one of its own.
const PtzBackendRow& ptzBackendRow(uint8_t protocol);
