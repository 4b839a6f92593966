// The video path of an attempt: decode, the first-frame hook of a switch
// candidate, NV12 conversion and the hand-off to the GUI.
#include "boundary/bridge.h"
#include "core/connection/stream_attempt.h"
#include "core/connection/stream_engine.h"
#include "core/connection/stream_frames.h"
#include "core/core_log.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

namespace {

bool isFullRange(const AVFrame* f) {
    switch (f->format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            return f->color_range == AVCOL_RANGE_JPEG;
    }
}

int swsMatrix(AVColorSpace cs) {
    switch (cs) {
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
            return SWS_CS_ITU601;
        case AVCOL_SPC_SMPTE240M:
            return SWS_CS_SMPTE240M;
        case AVCOL_SPC_FCC:
            return SWS_CS_FCC;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return SWS_CS_BT2020;
        default:
            return SWS_CS_ITU709;
    }
}

// NV12 needs even sizes: odd frames lose their last row or column.
ConversionKey conversionKeyOf(const AVFrame* f) {
    return {f->width & ~1, f->height & ~1, f->format, isFullRange(f) ? 1 : 0, static_cast<int>(f->colorspace)};
}

Status ensureConverter(StreamAttempt& a, const ConversionKey& key) {
    if (a.converter && a.converterKey == key) return {};
    sws_freeContext(a.converter);
    a.converter = sws_getContext(key.width, key.height, static_cast<AVPixelFormat>(key.format), key.width,
                                 key.height, AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!a.converter) return CoreError::SwsInit;
    a.converterKey = key;
    const int* source = sws_getCoefficients(swsMatrix(static_cast<AVColorSpace>(key.colorspace)));
    const int* target = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(a.converter, source, key.range, target, 0, 0, 1 << 16, 1 << 16);
    return {};
}

void submitNv12(StreamAttempt& a, const AVFrame* f) {
    StreamState* s = a.s;
    ConversionKey key = conversionKeyOf(f);
    if (key.width < 2 || key.height < 2) return;
    if (!ensureConverter(a, key)) {
        coreLog("[stream] camera %d: no NV12 conversion for %dx%d %s; frame dropped", s->camera, key.width,
                key.height, av_get_pix_fmt_name(static_cast<AVPixelFormat>(f->format)));
        return;
    }
    bool ns = s->new_stream.exchange(false);
    if (!reserveFrameSlot(s)) {
        if (ns) s->new_stream = true;  // the mark goes to the next frame that is posted
        return;
    }
    std::size_t lumaBytes = static_cast<std::size_t>(key.width) * static_cast<std::size_t>(key.height);
    FrameBuffer* buffer = allocFrameBuffer(lumaBytes * 3 / 2);
    if (!buffer) {
        notifyFrameReleased(s);
        if (ns) s->new_stream = true;
        return;
    }
    uint8_t* planes[4] = {buffer->data, buffer->data + lumaBytes, nullptr, nullptr};
    int pitches[4] = {key.width, key.width, 0, 0};
    sws_scale(a.converter, f->data, f->linesize, 0, key.height, planes, pitches);
    uint64_t submitted = s->frames_submitted.fetch_add(1) + 1;
    gui_post_frame_cpu(s->camera, s, buffer, buffer->data, key.width, key.height, ns ? 1 : 0);
    if (submitted == 1)
        coreLog("[stream] first frame submitted (cpu): %dx%d fmt=%d", key.width, key.height, f->format);
}

// A VAAPI surface is copied to system memory and then posted like a software frame.
Status submitHardwareFrame(StreamAttempt& a, const AVFrame* f) {
    if (!a.transferFrame) a.transferFrame = av_frame_alloc();
    if (!a.transferFrame) return CoreError::OutOfMemory;
    av_frame_unref(a.transferFrame);
    a.transferFrame->format = AV_PIX_FMT_NV12;
    if (av_hwframe_transfer_data(a.transferFrame, f, 0) < 0) {
        coreLog("[stream] camera %d: hardware frame transfer failed; frame dropped", a.s->camera);
        return {};
    }
    a.transferFrame->color_range = f->color_range;
    a.transferFrame->colorspace = f->colorspace;
    submitNv12(a, a.transferFrame);
    return {};
}

// True when the frame is to be dropped because the stream is muted.
bool mutedDrop(StreamState* s) {
    if (!s->muted.load()) return false;
    if (!s->first_frame_done.exchange(true) && s->first_frame_callback) s->first_frame_callback(s);
    return s->muted.load();
}

Status handleFrame(StreamAttempt& a, const AVFrame* f) {
    StreamState* s = a.s;
    a.lastVideoMs = monotonicMs();
    if (mutedDrop(s)) return {};
    if (f->format == AV_PIX_FMT_VAAPI) return submitHardwareFrame(a, f);
    if (s->hardware_decode.load() || a.hardwareRefused) {
        // The hardware decoder handed back software frames: show this one,
        // then go on in software mode.
        submitNv12(a, f);
        return CoreError::HardwareDecodeUnavailable;
    }
    if (f->width < 1 || f->height < 1) return {};
    submitNv12(a, f);
    return {};
}

}  // namespace

Status handleVideoPacket(StreamAttempt& a, const AVPacket* packet) {
    if (avcodec_send_packet(a.video, packet) < 0) return {};
    while (avcodec_receive_frame(a.video, a.videoFrame) >= 0) {
        Status st = handleFrame(a, a.videoFrame);
        av_frame_unref(a.videoFrame);
        if (!st) return st;
    }
    return {};
}
