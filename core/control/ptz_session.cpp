/*
 * Copies a camera's control state into a self-contained PtzSession, derives the PTZ and imaging
 * OnvifClient targets from that copy, and keeps the command worker's back end matched to the
 * session's back end kind. buildPtzSession runs under the control lock, and the worker then works
 * only from the copy. Before a PTZ command, backendFor hands the worker the back end for its
 * session.
 */
#include "core/control/ptz_session.h"

#include "core/control/ptz_backend.h"

PtzSession buildPtzSession(const ControlState& c) {
    PtzSession s;
    // The PTZ address falls back to the imaging address, so a camera with only imaging still gets
    // a session; with neither, the session returns with valid still false.
    s.address = !c.ptz_address.empty() ? c.ptz_address : c.imaging_address;
    if (s.address.empty()) return s;
    // PTZ counts as present when the back end's row needs no profile token, or when at least one
    // token was found; the session is dropped only when neither PTZ nor an imaging address is
    // there.
    bool has_ptz = !ptzBackendRow(c.backend).needs_profile_token || !c.ptz_profile_tokens.empty();
    if (!has_ptz && c.imaging_address.empty()) return s;
    s.user_name = c.user_name;
    s.password = c.password;
    s.ptz_profile_tokens = c.ptz_profile_tokens;
    s.ptz_token_index = c.ptz_token_index;
    s.clock_offset = c.clock_offset;
    s.onvif_stop_address = c.onvif_stop_address;
    s.onvif_stop_token = c.onvif_stop_token;
    s.onvif_stop_clock_offset = c.onvif_stop_clock_offset;
    s.imaging_address = c.imaging_address;
    s.video_source_token = c.video_source_token;
    s.imaging_user_name = c.imaging_user_name;
    s.imaging_password = c.imaging_password;
    s.imaging_clock_offset = c.imaging_clock_offset;
    s.caps = c.caps;
    s.calibration = {c.az_pan_span, c.az_tilt_span, c.az_zoom_min, c.az_zoom_max};
    s.iris_level = c.iris_level;
    s.backend = c.backend;
    s.invert_pan = c.invert_pan;
    s.invert_tilt = c.invert_tilt;
    s.focus_move = c.focus_move;
    s.relative_focus = c.relative_focus;
    s.auto_focus_mode = c.auto_focus_mode;
    s.iris = c.iris;
    s.auto_focus_on = c.auto_focus_on;
    // Set last, so every early return above leaves the session invalid.
    s.valid = true;
    return s;
}

OnvifClient ptzTarget(const PtzSession& s) { return {s.address, s.user_name, s.password, s.clock_offset}; }

OnvifClient imagingTarget(const PtzSession& s) {
    return {s.imaging_address, s.imaging_user_name, s.imaging_password, s.imaging_clock_offset};
}

CommandWorkerState::CommandWorkerState() = default;
CommandWorkerState::~CommandWorkerState() = default;

PtzBackend& backendFor(CommandWorkerState& st, int32_t camera, const PtzSession& s) {
    const PtzBackendRow& row = ptzBackendRow(s.backend);
    // A back end is made only when there is none yet or its protocol differs from the session's
    // row; the old one is shut down before it is replaced.
    if (!st.backend || st.backend->protocol() != row.protocol) {
        if (st.backend) st.backend->shutdown();
        st.backend = row.make(camera);
    }
    return *st.backend;
}
