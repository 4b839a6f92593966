/*
 * Polls PTZ GetStatus until pan and tilt stop changing, or until a status read fails or the wait
 * cap is reached; each way out except a failed first read logs one line.
 */
#include "core/control/slew_settle.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/control/onvif_ptz_requests.h"
#include "core/core_log.h"

namespace {
bool atRest(const PtzPosition& a, const PtzPosition& b) {
    // Zoom is not compared; both pan and tilt must change by less than SLEW_REST_THRESHOLD.
    return std::fabs(b.pan - a.pan) < SLEW_REST_THRESHOLD && std::fabs(b.tilt - a.tilt) < SLEW_REST_THRESHOLD;
}

void sleepSample() { std::this_thread::sleep_for(std::chrono::milliseconds(SLEW_SAMPLE_MS)); }

void logCap(int32_t camera) { coreLog("[ptz] camera %d: slew wait cap reached; manual move released", camera); }
}  // namespace

void waitForSlewSettle(int32_t camera, const OnvifClient& target, std::string_view token) {
    auto a = ptzGetStatus(target, token);
    if (!a) return;
    sleepSample();
    auto b = ptzGetStatus(target, token);
    if (!b) return logCap(camera);
    bool previous = atRest(*a, *b);
    int waited = 0;
    PtzPosition last = *b;
    for (;;) {
        sleepSample();
        auto c = ptzGetStatus(target, token);
        if (!c) return logCap(camera);
        bool rest = atRest(last, *c);
        // Settled needs two rest pairs in a row, that is, three samples in a row with no movement.
        if (rest && previous) {
            // waited leaves out the first sleep and this pass's sleep, so 500 ms is added.
            coreLog("[ptz] camera %d: slew settled after %dms; manual move released", camera, waited + 500);
            return;
        }
        waited += SLEW_SAMPLE_MS;
        // With a 3750 ms cap this ends after 15 unsettled passes, or 4000 ms of sleeping counting
        // the first sleep.
        if (waited >= SLEW_CAP_MS) return logCap(camera);
        previous = rest;
        last = *c;
    }
}
