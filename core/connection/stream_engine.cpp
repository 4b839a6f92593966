#include "core/connection/stream_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "boundary/bridge.h"
#include "core/connection/ffmpeg_log_bridge.h"
#include "core/connection/recorder.h"
#include "core/connection/stream_attempt.h"
#include "core/core_log.h"
#include "platform/threads.h"
#include "platform/env_knobs.h"

namespace {

// The nice of the stream threads (HV_STREAM_NICE=0-19; 0 keeps them at the
// GUI thread's priority, for the benchmark's before figure).
constexpr int STREAM_THREAD_NICE = 10;

int streamThreadNice() {
    static const int nice = envInt("HV_STREAM_NICE", STREAM_THREAD_NICE, 0, 19);
    return nice;
}

}  // namespace

const char* decodeStatus(StreamState* s, bool damaged) {
    if (damaged) return "Streaming (damaged pictures)";
    return s->hardware_decode.load() ? "Streaming (VAAPI)" : "Streaming (software)";
}

namespace {

void setStatusUnlessCandidate(StreamState* s, const char* text) {
    if (!s->seamless_candidate.load()) gui_set_status(s->camera, text);
}

bool recordRequested(StreamState* s) {
    MutexLock guard(s->lock);
    return s->record_requested;
}

Recorder* activeRecorder(StreamState* s) {
    MutexLock guard(s->lock);
    return s->recorder;
}

void takeRecordRequest(StreamAttempt& a) {
    if (a.s->seamless_candidate.load() || !recordRequested(a.s)) return;
    startRecordingFromStream(a.s, a.input, a.videoIndex, a.recordAudioIndex);
}

bool hardwareRetryDue(StreamState* s) {
    if (!s->software_mode.load()) return false;
    if (monotonicMs() - s->hw_failed_at_ms < HW_RETRY_MS) return false;
    // A running recording is never cut for the retry: it waits for the recording's end.
    return !recordingActive(s);
}

// True when the read that just returned a packet was ended early by a stop or
// the dead-stream watchdog. FFmpeg then hands over the part of an access unit
// its parser held (the read error comes only at the next read): a cut picture
// that decodes broken, and is neither shown nor recorded.
bool readWasCut(StreamState* s) { return isStopping(s) || s->interrupted.load(); }

// Reads and routes packets until a stop, an error or a watchdog.
Status readLoop(StreamAttempt& a) {
    StreamState* s = a.s;
    while (!isStopping(s)) {
        if (hardwareRetryDue(s)) return CoreError::RetryHardware;
        resetPacketDeadline(s);
        int rc = av_read_frame(a.input, a.packet);
        if (rc == AVERROR_EOF) return CoreError::EndOfStream;
        if (rc < 0) {
            logFfmpegError(s, "read", rc);
            return CoreError::AvError;
        }
        if (readWasCut(s)) {
            av_packet_unref(a.packet);
            return isStopping(s) ? Status() : Status(CoreError::AvError);
        }
        if (monotonicMs() - a.lastVideoMs > DECODE_STALL_MS) {
            av_packet_unref(a.packet);
            coreLog("[stream] camera %d: packets flowing but no decoded frame for 10s; reconnecting", s->camera);
            return CoreError::DecodeStarved;
        }
        if (a.packet->stream_index == a.videoIndex) stampMissingDts(a.packet, a.input->streams[a.videoIndex]->codecpar);
        takeRecordRequest(a);
        if (Recorder* rec = activeRecorder(s)) queueRecordPacket(rec, a.packet);
        if (s->stop_record_requested.exchange(false)) stopRecorder(s);
        freeEndedRecorder(s);
        pauseOwedByRecording(s);
        Status routed;
        if (a.packet->stream_index == a.audioIndex && a.audio && !s->muted.load()) {
            handleAudioPacket(a, a.packet);
        } else if (a.packet->stream_index == a.videoIndex) {
            routed = handleVideoPacket(a, a.packet);
        }
        av_packet_unref(a.packet);
        if (!routed) return routed;
    }
    return {};
}

void waitBeforeReconnect(StreamState* s) {
    UniqueLock lock(s->lock);
    if (s->state != StreamRunState::Running) return;
    s->cond.wait_for(lock.native(), std::chrono::milliseconds(RECONNECT_WAIT_MS),
                     [s]() REQUIRES(s->lock) { return s->state != StreamRunState::Running; });
}

// What the thread does with a failed attempt; false ends the thread.
bool handleAttemptError(StreamState* s, CoreError e) {
    if (s->seamless_candidate.load()) {
        coreLog("[stream] camera %d: seamless switch failed (%s); keeping current stream", s->camera,
                coreErrorName(e));
        if (s->failure_callback) s->failure_callback(s);
        return false;
    }
    if (e == CoreError::RetryHardware) {
        s->software_mode = false;
        coreLog("[stream] camera %d: retrying hardware decode", s->camera);
    } else if (e == CoreError::HardwareDecodeUnavailable) {
        s->software_mode = true;
        s->hw_failed_at_ms = monotonicMs();
        coreLog("[stream] camera %d: hardware decode failed; using software decode (retrying hardware every 5 min)",
                s->camera);
    } else {
        coreLog("[stream] camera %d: connection lost (%s); reconnecting", s->camera, coreErrorName(e));
        char text[256];
        int n = std::snprintf(text, sizeof text, "stream: %s", coreErrorName(e));
        gui_set_status(s->camera, n > 0 && static_cast<std::size_t>(n) < sizeof text ? text : "stream error");
    }
    return true;
}

}  // namespace

bool isStopping(StreamState* s) {
    MutexLock guard(s->lock);
    return s->state != StreamRunState::Running;
}

void resetPacketDeadline(StreamState* s) {
    s->interrupted = false;
    s->packet_deadline_ms = monotonicMs() + PACKET_TIMEOUT_MS;
}

int interruptCallback(void* opaque) {
    auto* s = static_cast<StreamState*>(opaque);
    if (isStopping(s)) return 1;
    int64_t deadline = s->packet_deadline_ms.load();
    if (deadline == 0 || monotonicMs() <= deadline) return 0;
    if (s->interrupted.exchange(true)) return 1;
    coreLog("[stream] camera %d: no packets for 15s; interrupting dead stream", s->camera);
    return 1;
}

void logFfmpegError(StreamState* s, const char* operation, int code) {
    if (isStopping(s)) return;
    char text[128];
    if (av_strerror(code, text, sizeof text) < 0) std::snprintf(text, sizeof text, "unknown FFmpeg error");
    coreLog("ffmpeg camera %d: %s failed: %s", s->camera, operation, text);
}

Status playOnce(StreamState* s) {
    coreLog("[stream] playOnce");
    StreamAttempt a(s);
    {
        MutexLock guard(s->lock);
        a.url = s->url;
    }
    if (a.url.empty()) return CoreError::NoUrl;
    gui_stream_opening(s->camera);
    if (!s->seamless_candidate.load()) s->new_stream = true;

    if (Status st = openStreamInput(a); !st) return st;
    if (Status st = openVideoDecoder(a); !st) return st;
    openAudioDecoder(a);

    a.packet = av_packet_alloc();
    a.videoFrame = av_frame_alloc();
    a.audioFrame = av_frame_alloc();
    a.heldPicture = av_packet_alloc();
    if (!a.packet || !a.videoFrame || !a.audioFrame || !a.heldPicture) return CoreError::OutOfMemory;
    a.lastVideoMs = monotonicMs();

    setStatusUnlessCandidate(s, decodeStatus(s));
    takeRecordRequest(a);
    return readLoop(a);
}

void streamThread(StreamState* s) {
    nameCurrentThread("hv-stream");
    // What the user looks at comes first: on a machine short of CPU the GUI,
    // render and audio threads win over decoding, so frames that are decoded
    // get shown instead of piling up behind the decoders.
    lowerCurrentThreadPriority(streamThreadNice());
    installFfmpegLogBridge();
    avformat_network_init();
    while (!isStopping(s)) {
        Status result = playOnce(s);
        if (!result) {
            if (isStopping(s)) break;
            if (!handleAttemptError(s, result.error())) break;
        }
        if (isStopping(s)) break;
        gui_set_status(s->camera, "Connection lost - reconnecting...");
        waitBeforeReconnect(s);
    }
    avformat_network_deinit();
}
