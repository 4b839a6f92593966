#pragma once
// Cameras on the Dahua back end usually answer ONVIF PTZ as well. When the
// device refuses its own ptz.stop, the ONVIF Stop of the same camera is the
// other way to end the move, so a refused stop does not leave it running into
// its end stop.

#include <cstdint>
#include <string>

#include "foundation/core_error.h"
#include "foundation/onvif_endpoint.h"

struct PtzSession;

// The camera's ONVIF PTZ service and profile token, as the probe found them
// (worker thread only). Empty when the camera did not answer ONVIF PTZ.
struct DahuaOnvifStop {
    OnvifClient client;
    std::string token;

    bool known() const { return !client.service_url.empty() && !token.empty(); }
};

DahuaOnvifStop dahuaOnvifStopOf(const PtzSession& session);

// Sends the ONVIF Stop for one channel of the device (pan/tilt or zoom) in
// place of the Dahua stop of `code`, and logs which of the two worked. `why`
// says why the Dahua stop did not do it ("refused", "not sent").
Status dahuaStopByOnvif(int32_t camera, const DahuaOnvifStop& target, bool pan_tilt, const char* code,
                        const char* why);
