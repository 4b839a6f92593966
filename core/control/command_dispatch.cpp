/*
 * Runs one command on the worker thread. The kind is masked to its low four bits and the session
 * is stored in the worker state. Focus and iris kinds go to the imaging request; other kinds up to
 * iris_step go to the back end chosen for the session.
 */
#include "core/control/command_dispatch.h"

#include "core/control/imaging_commands.h"
#include "core/control/ptz_backend.h"

namespace {
bool isImagingKind(PtzCommandKind k) {
    return k == PtzCommandKind::focus_move || k == PtzCommandKind::focus_stop || k == PtzCommandKind::focus_auto ||
           k == PtzCommandKind::iris_step;
}
}  // namespace

Status runPtzCommand(CameraObject* object, int32_t camera, const PtzSession& s, const PtzCommand& cmd,
                     CommandWorkerState& state) {
    PtzCommand c = cmd;
    c.kind = static_cast<PtzCommandKind>(static_cast<uint8_t>(cmd.kind) & 0x0F);
    state.last_session = s;
    if (isImagingKind(c.kind)) return imagingRequest(object, camera, c, s, state);
    // Masked values past iris_step return a default Status without sending anything.
    if (static_cast<uint8_t>(c.kind) > static_cast<uint8_t>(PtzCommandKind::iris_step)) return {};
    return backendFor(state, camera, s).run(object, s, c);
}
