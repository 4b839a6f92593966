// Opening a camera's RTSP address: TCP, socket time-out, interrupt callback,
// and only the network protocols a camera stream can use.
#include "core/connection/recorder.h"
#include "core/connection/stream_attempt.h"
#include "core/connection/stream_engine.h"
#include "core/core_log.h"

namespace {
// A camera-supplied address never reaches file: or any other protocol.
constexpr const char* CAMERA_PROTOCOLS = "rtsp,rtsps,rtp,srtp,udp,tcp,tls";

struct Dictionary {
    AVDictionary* d = nullptr;
    ~Dictionary() { av_dict_free(&d); }
};

void buildInputOptions(AVDictionary** options) {
    av_dict_set(options, "rtsp_transport", "tcp", 0);
    av_dict_set(options, "timeout", "5000000", 0);
    av_dict_set(options, "max_delay", "500000", 0);
    av_dict_set(options, "reorder_queue_size", "0", 0);
    av_dict_set(options, "protocol_whitelist", CAMERA_PROTOCOLS, 0);
}
}  // namespace

StreamAttempt::~StreamAttempt() {
    stopRecorder(s);  // every way out of an attempt finishes its recording
    sws_freeContext(converter);
    av_frame_free(&transferFrame);
    av_frame_free(&videoFrame);
    av_frame_free(&audioFrame);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&input);
}

Status openStreamInput(StreamAttempt& a) {
    StreamState* s = a.s;
    Dictionary options;
    buildInputOptions(&options.d);
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) return CoreError::OutOfMemory;
    ctx->interrupt_callback.callback = interruptCallback;
    ctx->interrupt_callback.opaque = s;
    resetPacketDeadline(s);
    int rc = avformat_open_input(&ctx, a.url.c_str(), nullptr, &options.d);
    if (rc < 0) {  // FFmpeg freed the context
        logFfmpegError(s, "open", rc);
        return CoreError::AvError;
    }
    a.input = ctx;
    coreLog("[stream] opened input");
    resetPacketDeadline(s);
    rc = avformat_find_stream_info(a.input, nullptr);
    if (rc < 0) {
        logFfmpegError(s, "probe", rc);
        return CoreError::AvError;
    }
    return {};
}
