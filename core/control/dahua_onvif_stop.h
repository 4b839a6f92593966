#pragma once
// Cameras on the Dahua back end usually answer ONVIF PTZ as well. When the
// device refuses its own ptz.stop, the ONVIF side of the same camera is the
// other way to end the move: its Stop, and when that is refused too a
// zero-velocity ContinuousMove (which many cameras take where they refuse a
// Stop), so a refused stop does not leave the camera running into its end stop.

#include <cstdint>
#include <string>

#include "foundation/core_error.h"
#include "foundation/onvif_endpoint.h"

struct PtzSession;

// The camera's ONVIF PTZ service and profile token, as the probe found them
// (worker thread only). Empty when the camera did not answer ONVIF at all.
struct DahuaOnvifStop {
    OnvifClient client;
    std::string token;

    bool known() const { return !client.service_url.empty() && !token.empty(); }
};

DahuaOnvifStop dahuaOnvifStopOf(const PtzSession& session);

// Ends one channel of the device (pan/tilt or zoom) in place of the Dahua
// stop of `code`: the ONVIF Stop, then a zero-velocity move; logs which one
// stopped the camera. `why` says why the Dahua stop did not do it ("refused",
// "not sent").
Status dahuaStopByOnvif(int32_t camera, const DahuaOnvifStop& target, bool pan_tilt, const char* code,
                        const char* why);
