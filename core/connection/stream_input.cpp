// Opening a camera's RTSP address: TCP, socket time-out, interrupt callback,
// and only the network protocols a camera stream can use.
#include <cstring>

#include "core/connection/recorder.h"
#include "core/connection/stream_attempt.h"
#include "core/connection/stream_description.h"
#include "core/connection/stream_engine.h"
#include "core/core_log.h"

extern "C" {
#include <libavutil/avstring.h>
}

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
    // One stream more than allowed, so that too many is seen (and refused).
    av_dict_set_int(options, "max_streams", MAX_MEDIA_SECTIONS + 1, 0);
}

bool hasH264(const AVFormatContext* ctx) {
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (ctx->streams[i]->codecpar->codec_id == AV_CODEC_ID_H264) return true;
    return false;
}

// The probe reads the first frames until every stream's parameters are known;
// it does not wait for ~20 frames to estimate the frame rate, and its reading
// is bounded. When the stream description carries the codecs' parameters,
// the probe of H.264 also does not decode 7 frames (~0.3 s at 25 fps) to
// guess the first time stamp: the first frame ends it, and is then played
// from the probe's buffer. (FFmpeg does not decode frames to find the first
// time stamp of H.265.)
void buildProbeOptions(AVFormatContext* ctx, bool described) {
    ctx->fps_probe_size = 0;
    ctx->max_analyze_duration = 1500000;  // microseconds
    ctx->probesize = 2 * 1024 * 1024;     // bytes
    if (described && hasH264(ctx)) ctx->max_ts_probe = 1;  // frames
}

// Scheme, host and port of an address (the default port filled in).
struct Endpoint {
    char scheme[16] = {};
    char host[256] = {};
    int port = -1;
};

Endpoint endpointOf(const char* url) {
    Endpoint e;
    av_url_split(e.scheme, sizeof e.scheme, nullptr, 0, e.host, sizeof e.host, &e.port, nullptr, 0, url);
    if (e.port < 0) e.port = std::strcmp(e.scheme, "rtsps") == 0 ? 322 : 554;
    return e;
}

bool sameEndpoint(const char* a, const char* b) {
    Endpoint x = endpointOf(a);
    Endpoint y = endpointOf(b);
    return x.port == y.port && av_strcasecmp(x.scheme, y.scheme) == 0 && av_strcasecmp(x.host, y.host) == 0;
}

// False when the input has to end: FFmpeg was redirected to another host or
// port (it would send the camera's credentials there), or the stream
// description holds more media sections than allowed.
bool inputAcceptable(StreamAttempt& a, const AVFormatContext* ctx) {
    int camera = a.s->camera;
    if (ctx->url && a.checkedUrl != ctx->url) {
        if (!sameEndpoint(a.url.c_str(), ctx->url)) {
            coreLog("[stream] camera %d: RTSP redirect to another host or port refused; credentials not sent",
                    camera);
            return false;
        }
        coreLog("[stream] camera %d: following RTSP redirect on the same host and port", camera);
        a.checkedUrl = ctx->url;
    }
    if (ctx->nb_streams > static_cast<unsigned>(MAX_MEDIA_SECTIONS)) {
        coreLog("[stream] camera %d: stream description has more than %d media sections; refused", camera,
                MAX_MEDIA_SECTIONS);
        return false;
    }
    return true;
}
}  // namespace

StreamAttempt::~StreamAttempt() {
    stopRecorder(s);  // every way out of an attempt finishes its recording
    av_frame_free(&transferFrame);
    av_frame_free(&videoFrame);
    av_frame_free(&audioFrame);
    av_packet_free(&packet);
    av_packet_free(&heldPicture);
    swr_free(&resampler);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    closeDeadlineMs = monotonicMs() + CLOSE_GRACE_MS;  // time for the TEARDOWN
    avformat_close_input(&input);
}

int inputInterruptCallback(void* opaque) {
    auto* a = static_cast<StreamAttempt*>(opaque);
    if (a->closeDeadlineMs != 0) return monotonicMs() > a->closeDeadlineMs ? 1 : 0;
    if (a->inputRefused) return 1;
    const AVFormatContext* ctx = a->opening ? a->opening : a->input;
    if (ctx && !inputAcceptable(*a, ctx)) {
        a->inputRefused = true;
        return 1;
    }
    return interruptCallback(a->s);
}

Status openStreamInput(StreamAttempt& a) {
    StreamState* s = a.s;
    Dictionary options;
    buildInputOptions(&options.d);
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) return CoreError::OutOfMemory;
    ctx->interrupt_callback.callback = inputInterruptCallback;
    ctx->interrupt_callback.opaque = &a;
    a.checkedUrl = a.url;
    a.opening = ctx;
    resetPacketDeadline(s);
    int rc = avformat_open_input(&ctx, a.url.c_str(), nullptr, &options.d);
    a.opening = nullptr;
    if (rc < 0) {  // FFmpeg freed the context
        if (!a.inputRefused) logFfmpegError(s, "open", rc);
        return CoreError::AvError;
    }
    a.input = ctx;
    coreLog("[stream] opened input");
    const bool described = describedWithParameters(a.input);
    coreLog(described ? "[stream] camera %d: codec parameters from the stream description; probing the first frame"
                      : "[stream] camera %d: stream description without codec parameters; probing",
            s->camera);
    buildProbeOptions(a.input, described);
    resetPacketDeadline(s);
    rc = avformat_find_stream_info(a.input, nullptr);
    if (rc < 0) {
        if (!a.inputRefused) logFfmpegError(s, "probe", rc);
        return CoreError::AvError;
    }
    return {};
}

void stampMissingDts(AVPacket* packet, const AVCodecParameters* video) {
    if (packet->dts != AV_NOPTS_VALUE || packet->pts == AV_NOPTS_VALUE || video->video_delay != 0) return;
    packet->dts = packet->pts;
}
