// The video path of an attempt: the packets of each picture joined, decode
// (less of each GOP when the decoder falls behind; pictures flagged broken
// not shown), the first-frame hook of a switch candidate, NV12 conversion
// (scaled down to the camera's cell) and the hand-off to the GUI.
#include <cstdio>

#include "boundary/bridge.h"
#include "core/connection/stream_attempt.h"
#include "core/connection/stream_engine.h"
#include "core/connection/stream_frames.h"
#include "core/connection/stream_picture_join.h"
#include "core/connection/stream_scale.h"
#include "core/connection/stream_stats.h"
#include "core/core_log.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

namespace {

// The frame's key with the output size the camera's cell asks for.
ConversionKey scaledKey(const StreamState* s, const AVFrame* f) {
    ConversionKey key = conversionKeyOf(f);
    const SizeWish wish = sizeWishOf(s->camera);
    if (wish.fullSize) return key;
    const FrameSize out = scaledFrameSize({key.width, key.height}, wish.cell);
    key.outWidth = out.width;
    key.outHeight = out.height;
    return key;
}

int frameFlags(const ConversionKey& key, bool newStream) {
    const bool full = key.outWidth == key.width && key.outHeight == key.height;
    return (newStream ? HV_FRAME_NEW_STREAM : 0) | (full ? HV_FRAME_FULL_SIZE : 0);
}

// True when the frame is not worth converting: the camera's cell has not yet
// taken the frames already waiting for it (a machine short of CPU). The first
// frame of a new stream always goes, so the cell learns of the change.
bool shedFrame(StreamAttempt& a) {
    StreamState* s = a.s;
    if (s->new_stream.load() || gui_frame_wanted(s->camera)) return false;
    s->frames_shed.fetch_add(1);
    ++a.window.shed;
    return true;
}

// Broken pictures in a row after which they are shown after all (about 2 s
// at 25 frames/s): a camera whose every picture the decoder has to patch is
// shown as it is rather than not at all, and its status says so.
constexpr uint32_t BROKEN_RUN_SHOWN = 50;

bool showingBroken(const StreamAttempt& a) { return a.brokenInRow > BROKEN_RUN_SHOWN; }

void setStreamingStatus(const StreamAttempt& a) {
    if (!a.s->seamless_candidate.load()) gui_set_status(a.s->camera, decodeStatus(a.s, showingBroken(a)));
}

// NV12 needs at least 2 x 2 pixels: a smaller picture cannot be shown. The
// user hears of it once per attempt, in the log and in the cell's status,
// instead of a black cell that says "Streaming".
// key: the even size converted; f: the picture as the camera sent it.
bool showable(StreamAttempt& a, const ConversionKey& key, const AVFrame* f) {
    StreamState* s = a.s;
    const bool candidate = s->seamless_candidate.load();
    if (key.width >= 2 && key.height >= 2) {
        if (a.tooSmall == StreamAttempt::TooSmall::Told) {
            a.tooSmall = StreamAttempt::TooSmall::Recovered;
            setStreamingStatus(a);
        }
        return true;
    }
    if (a.tooSmall != StreamAttempt::TooSmall::NotSeen) return false;
    a.tooSmall = StreamAttempt::TooSmall::Told;
    coreLog("[stream] camera %d: picture %dx%d is too small to show", s->camera, f->width, f->height);
    if (!candidate) {
        char text[96];
        std::snprintf(text, sizeof text, "Picture %dx%d is too small to show", f->width, f->height);
        gui_set_status(s->camera, text);
    }
    return false;
}

void submitNv12(StreamAttempt& a, const AVFrame* f) {
    StreamState* s = a.s;
    const ConversionKey key = scaledKey(s, f);
    if (!showable(a, key, f)) return;
    if (shedFrame(a)) return;
    if (!a.converter.prepare(key)) {
        coreLog("[stream] camera %d: no NV12 conversion for %dx%d %s; frame dropped", s->camera, key.width,
                key.height, av_get_pix_fmt_name(static_cast<AVPixelFormat>(f->format)));
        return;
    }
    bool ns = s->new_stream.exchange(false);
    streamStatsLogWhenDue(s, a.lastStatsMs, a.decodeLevel.level(), a.lag);
    if (!reserveFrameSlot(s)) {
        s->frames_refused.fetch_add(1);
        if (ns) s->new_stream = true;  // the mark goes to the next frame that is posted
        return;
    }
    FrameBuffer* buffer = takeFrameBuffer(s, nv12Bytes(key));
    if (!buffer) {
        notifyFrameReleased(s);
        if (ns) s->new_stream = true;
        return;
    }
    if (!a.converter.convert(f, buffer->data)) {
        releaseFrameBuffer(s, buffer);
        if (ns) s->new_stream = true;
        return;
    }
    uint64_t submitted = s->frames_submitted.fetch_add(1) + 1;
    ++a.window.presented;
    gui_post_frame_cpu(s->camera, s, buffer, buffer->data, key.outWidth, key.outHeight, frameFlags(key, ns));
    if (submitted == 1)
        coreLog("[stream] first frame submitted (cpu): %dx%d fmt=%d", key.outWidth, key.outHeight, f->format);
}

// A VAAPI surface is copied to system memory and then posted like a software frame.
Status submitHardwareFrame(StreamAttempt& a, const AVFrame* f) {
    if (shedFrame(a)) return {};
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

// True when the decoder flagged the picture as broken (parts of it missing
// and patched over, or not yet recovered from a missing reference) and it
// is not shown; it then does not count as decoded for the shedding rule.
// Either way it shows that the decoder runs, for the stall watchdog.
bool hideBrokenPicture(StreamAttempt& a, const AVFrame* f) {
    StreamState* s = a.s;
    if ((f->flags & AV_FRAME_FLAG_CORRUPT) == 0 && f->decode_error_flags == 0) {
        const bool wasShowingBroken = showingBroken(a);
        a.brokenInRow = 0;
        if (wasShowingBroken) setStreamingStatus(a);
        return false;
    }
    s->frames_broken.fetch_add(1);
    if (!a.brokenTold) {
        a.brokenTold = true;
        coreLog("[stream] camera %d: the decoder flagged a picture as broken; not shown", s->camera);
    }
    if (a.brokenInRow > BROKEN_RUN_SHOWN) return false;  // shown as they are
    if (++a.brokenInRow <= BROKEN_RUN_SHOWN) return true;
    coreLog("[stream] camera %d: every picture comes out broken; showing them as they are", s->camera);
    setStreamingStatus(a);
    return false;
}

Status handleFrame(StreamAttempt& a, const AVFrame* f) {
    StreamState* s = a.s;
    a.lastVideoMs = monotonicMs();
    if (hideBrokenPicture(a, f)) return {};
    if (mutedDrop(s)) return {};
    ++a.window.decoded;
    if (f->key_frame) ++a.window.keys;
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

// Closes the window of counts once a second and asks the rule for the level.
// A frame posted only goes into a slot with room (see shedFrame), so a frame
// handed to the cell is one the cell draws: posted counts as presented.
void closeWindowWhenDue(StreamAttempt& a) {
    const int64_t now = monotonicMs();
    if (a.windowStartMs == 0) a.windowStartMs = now;
    if (now - a.windowStartMs < DECODE_WINDOW_MS) return;
    a.window.ms = now - a.windowStartMs;
    a.window.gopMs = a.lag.gopMs;
    a.window.gopFrames = a.lag.gopFrames;
    nextDecodeLevel(a.shedding, a.window);
    a.lag.shedKeep = decodeKeepOf(a.shedding);
    a.window = {};
    a.windowStartMs = now;
}

AVDiscard discardOf(DecodeLevel level) {
    switch (level) {
        case DecodeLevel::Full: return AVDISCARD_DEFAULT;
        case DecodeLevel::NonRef:
        case DecodeLevel::Prefix: return AVDISCARD_NONREF;
        case DecodeLevel::KeyOnly: return AVDISCARD_NONKEY;
    }
    return AVDISCARD_DEFAULT;
}

// Skipping more may start at any packet. Out of key-only, the frames after a
// key frame refer to ones that were skipped: decoding them would show broken
// pictures, so the decoder keeps to key frames until the next one comes.
void applyDecodeLevel(StreamAttempt& a, const AVPacket* packet) {
    const DecodeLevel wanted = a.shedding.level;
    const DecodeLevel now = a.decodeLevel.level();
    if (wanted == now) return;
    const bool key = packet && (packet->flags & AV_PKT_FLAG_KEY) != 0;
    if (wanted < now && now == DecodeLevel::KeyOnly && !key) return;
    a.video->skip_frame = discardOf(wanted);
    a.decodeLevel.set(wanted);
}

Status receiveFrames(StreamAttempt& a) {
    while (avcodec_receive_frame(a.video, a.videoFrame) >= 0) {
        Status st = handleFrame(a, a.videoFrame);
        av_frame_unref(a.videoFrame);
        if (!st) return st;
    }
    return {};
}

// The packet as the lag rule sees it, stamped when it was read: a packet
// read late is one that waited in the socket.
LagPacket lagPacketOf(const StreamAttempt& a, const AVPacket* packet) {
    LagPacket p;
    p.wallMs = monotonicMs();
    p.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (t != AV_NOPTS_VALUE) {
        p.timed = true;
        p.mediaMs = av_rescale_q(t, a.input->streams[a.videoIndex]->time_base, AVRational{1, 1000});
    }
    return p;
}

// Before the rest of a GOP is left out, the decoder hands over the frames it
// still holds and starts afresh, so the next key frame is decoded as a new
// start: no picture is built on a frame that was skipped.
Status finishDecoderFrames(StreamAttempt& a) {
    Status st;
    if (avcodec_send_packet(a.video, nullptr) >= 0) st = receiveFrames(a);
    avcodec_flush_buffers(a.video);
    return st;
}

// Decodes one whole picture (stamp: when its first packet was read).
Status decodePicture(StreamAttempt& a, const AVPacket* packet, const LagPacket& stamp) {
    closeWindowWhenDue(a);
    const uint64_t skipped = a.lag.skipped;
    const LagAction action = nextLagAction(a.lag, stamp);
    if (a.lag.skipped != skipped) a.s->frames_skipped.fetch_add(a.lag.skipped - skipped);
    if (action == LagAction::Skip) return {};
    if (action == LagAction::Cut) return finishDecoderFrames(a);
    applyDecodeLevel(a, packet);
    if (avcodec_send_packet(a.video, packet) < 0) return {};
    return receiveFrames(a);
}

JoinPacket joinPacketOf(const StreamAttempt& a, const AVPacket* packet) {
    JoinPacket p;
    const int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    p.timed = t != AV_NOPTS_VALUE;
    p.time = p.timed ? t : 0;
    p.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    const std::size_t size = packet->size > 0 ? static_cast<std::size_t>(packet->size) : 0;
    p.start = pictureStartOf(a.video->codec_id, packet->data, size);
    p.bytes = packet->size;
    return p;
}

Status decodeHeldPicture(StreamAttempt& a) {
    Status st = decodePicture(a, a.heldPicture, a.heldStamp);
    av_packet_unref(a.heldPicture);
    return st;
}

// A piece of a picture that was not held: the picture is broken, and so
// would be every one built on it until the next key frame.
Status cutBrokenPicture(StreamAttempt& a) {
    if (!a.cutTold) {
        a.cutTold = true;
        coreLog("[stream] camera %d: a picture came in several packets and was not joined; "
                "going on at the next key frame", a.s->camera);
    }
    return finishDecoderFrames(a);
}

}  // namespace

Status handleVideoPacket(StreamAttempt& a, const AVPacket* packet) {
    const LagPacket stamp = lagPacketOf(a, packet);
    const uint64_t skipped = a.join.skipped;
    const JoinStep step = nextJoinStep(a.join, joinPacketOf(a, packet));
    if (a.join.skipped != skipped) a.s->frames_skipped.fetch_add(a.join.skipped - skipped);
    if (step.decodeHeld) {
        if (Status st = decodeHeldPicture(a); !st) return st;
    }
    switch (step.fate) {
        case JoinFate::Decode: return decodePicture(a, packet, stamp);
        case JoinFate::Hold:
            a.heldStamp = stamp;
            return av_packet_ref(a.heldPicture, packet) < 0 ? Status(CoreError::OutOfMemory) : Status();
        case JoinFate::Append:
            return appendToPicture(a.heldPicture, packet) ? Status() : Status(CoreError::OutOfMemory);
        case JoinFate::Cut: return cutBrokenPicture(a);
        case JoinFate::Skip: return {};
    }
    return {};
}
