// Decoder set-up of an attempt: video in hardware (VAAPI device from the GUI)
// or software, audio with a resampler to 48 kHz stereo float.
#include "boundary/bridge.h"
#include "core/connection/stream_attempt.h"
#include "core/connection/stream_engine.h"
#include "core/core_log.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace {

// FFmpeg's get_format hook picks VAAPI when it is offered, else the first software format, and
// finds the attempt through ctx->opaque to mark that hardware was refused.
AVPixelFormat getHardwareFormat(AVCodecContext* ctx, const AVPixelFormat* offered) {
    auto* a = static_cast<StreamAttempt*>(ctx->opaque);
    bool refused = false;
    AVPixelFormat chosen = chooseDecoderFormat(offered, AV_PIX_FMT_VAAPI, &refused);
    if (refused && a) a->hardwareRefused = true;
    coreLog("[stream] get_format: chose %d", static_cast<int>(chosen));
    return chosen;
}

// Hands the decoder the GUI's device unless software mode is on.
void chooseDecodeMode(StreamAttempt& a) {
    StreamState* s = a.s;
    // The device reference is either handed to the decoder context or unreferenced below, so
    // neither path keeps an extra reference.
    AVBufferRef* device = gui_d3d_hw_device();
    if (device && !s->software_mode.load()) {
        s->hardware_decode = true;
        a.video->hw_device_ctx = device;  // the context owns the reference now
        // getHardwareFormat reads the attempt back through opaque; the attempt owns this decoder
        // context and frees it in its destructor.
        a.video->opaque = &a;
        a.video->get_format = getHardwareFormat;
        return;
    }
    av_buffer_unref(&device);
    s->hardware_decode = false;
    coreLog("[stream] software decode fallback");
    // A seamless candidate leaves the status text alone, so the stream still on screen keeps its
    // own status.
    if (!s->seamless_candidate.load()) gui_set_status(s->camera, "Streaming (software decode)");
}

// Undoes a partial audio set-up: audioIndex -1 stops readLoop from routing packets to audio, while
// recordAudioIndex stays set for recording.
void freeAudio(StreamAttempt& a) {
    avcodec_free_context(&a.audio);
    swr_free(&a.resampler);
    a.audioIndex = -1;
}

bool openResampler(StreamAttempt& a) {
    AVChannelLayout stereo;
    // Output is the default layout for AUDIO_OUT_CHANNELS (2), float interleaved, at
    // AUDIO_OUT_RATE (48000); the input side is whatever the opened decoder reports.
    av_channel_layout_default(&stereo, AUDIO_OUT_CHANNELS);
    int rc = swr_alloc_set_opts2(&a.resampler, &stereo, AV_SAMPLE_FMT_FLT, AUDIO_OUT_RATE, &a.audio->ch_layout,
                                 a.audio->sample_fmt, a.audio->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&stereo);
    return rc >= 0 && swr_init(a.resampler) >= 0;
}

}  // namespace

// Walks the list up to AV_PIX_FMT_NONE: the hardware format wins wherever it appears, otherwise
// the first format without the HWACCEL flag is kept. Example: {YUV420P, VAAPI} gives VAAPI; a list
// holding only another hardware format and YUV420P gives YUV420P and sets *refused; a list of
// hardware formats alone gives NONE with *refused set.
AVPixelFormat chooseDecoderFormat(const AVPixelFormat* offered, AVPixelFormat hardware, bool* refused) {
    if (!offered) return AV_PIX_FMT_NONE;
    AVPixelFormat firstSoftware = AV_PIX_FMT_NONE;
    for (const AVPixelFormat* p = offered; *p != AV_PIX_FMT_NONE; ++p) {
        if (*p == hardware) return hardware;
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(*p);
        bool isHardware = desc && (desc->flags & AV_PIX_FMT_FLAG_HWACCEL);
        if (!isHardware && firstSoftware == AV_PIX_FMT_NONE) firstSoftware = *p;
    }
    // Decode this attempt in software; the attempt then ends so that the
    // stream switches to software mode instead of starving on every attempt.
    if (refused) *refused = true;
    return firstSoftware;
}

Status openVideoDecoder(StreamAttempt& a) {
    StreamState* s = a.s;
    const AVCodec* decoder = nullptr;
    int index = av_find_best_stream(a.input, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) {
        coreLog("[stream] no video stream found");
        return CoreError::NoVideoStream;
    }
    a.videoIndex = index;
    // The context is owned by the attempt, whose destructor frees it even on the error returns
    // below.
    a.video = avcodec_alloc_context3(decoder);
    if (!a.video) return CoreError::OutOfMemory;
    int rc = avcodec_parameters_to_context(a.video, a.input->streams[index]->codecpar);
    if (rc < 0) {
        logFfmpegError(s, "codec params", rc);
        return CoreError::AvError;
    }
    // Must run before avcodec_open2, because the device and the get_format hook are taken up when
    // the codec opens.
    chooseDecodeMode(a);
    rc = avcodec_open2(a.video, decoder, nullptr);
    if (rc < 0) {
        logFfmpegError(s, "codec open", rc);
        return CoreError::AvError;
    }
    coreLog("[stream] decoder open: %s", decoder->name);
    return {};
}

void openAudioDecoder(StreamAttempt& a) {
    int index = av_find_best_stream(a.input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) return;
    a.recordAudioIndex = index;  // recorded even when it cannot be decoded
    const AVCodec* decoder = avcodec_find_decoder(a.input->streams[index]->codecpar->codec_id);
    if (!decoder) return;
    a.audioIndex = index;
    a.audio = avcodec_alloc_context3(decoder);
    // A failure to allocate, copy parameters, open or set up the resampler leaves the attempt
    // without decoded audio, but video still plays.
    if (!a.audio || avcodec_parameters_to_context(a.audio, a.input->streams[index]->codecpar) < 0 ||
        avcodec_open2(a.audio, decoder, nullptr) < 0 || !openResampler(a)) {
        freeAudio(a);
        return;
    }
    coreLog("[stream] audio: %s %d Hz -> 48 kHz stereo", decoder->name, a.audio->sample_rate);
}
