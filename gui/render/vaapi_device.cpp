/*
 * Asks FFmpeg for a VAAPI hardware device context on the default device, or on failure writes
 * FFmpeg's error text into reason and returns null.
 */
#include "gui/render/vaapi_device.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
}

AVBufferRef* createVaapiDevice(char* reason, int reasonBytes) {
    AVBufferRef* device = nullptr;
    int rc = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0);
    if (rc >= 0) return device;
    av_strerror(rc, reason, static_cast<size_t>(reasonBytes));
    return nullptr;
}
