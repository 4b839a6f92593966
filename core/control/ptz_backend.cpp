// The back ends of the command worker, one row each.
#include "core/control/ptz_backend.h"

#include "boundary/coded_values.h"

namespace {
const PtzBackendRow ROWS[] = {
    {PTZ_PROTOCOL_ONVIF, makeOnvifPtzBackend, true, true},
    {PTZ_PROTOCOL_DAHUA, makeDahuaPtzBackend, false, false},
};
}  // namespace

const PtzBackendRow& ptzBackendRow(uint8_t protocol) {
    for (const PtzBackendRow& row : ROWS)
        if (row.protocol == protocol) return row;
    return ROWS[0];
}
