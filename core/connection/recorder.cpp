// Recording requests of a stream, the recorder's set-up, its packet queue and its stop.
#include "core/connection/recorder.h"

#include <new>

#include "boundary/bridge.h"
#include "boundary/coded_values.h"
#include "core/camera_lifecycle.h"
#include "core/camera_manager.h"
#include "core/connection/stream_engine.h"
#include "core/core_state.h"
#include "core/connection/ffmpeg_log_bridge.h"
#include "core/core_log.h"
#include "platform/error_names.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

void notifyRecording(int camera, int state, const char* path, const char* detail) {
    gui_set_recording_detail(camera, state, path, detail);
}

bool muxerTakes(const char* container, AVCodecID codec) {
    const AVOutputFormat* muxer = av_guess_format(container, nullptr, nullptr);
    return muxer && avformat_query_codec(muxer, codec, FF_COMPLIANCE_NORMAL) == 1;
}

// The container for the format setting, and whether the audio stream goes in.
const char* chooseContainer(int32_t camera, int32_t format, const AVCodecParameters* audio, bool* keepAudio) {
    const char* container = format == RECORD_FORMAT_MATROSKA ? "matroska" : "mp4";
    *keepAudio = false;
    if (!audio) return container;
    const char* name = avcodec_get_name(audio->codec_id);
    if (format != RECORD_FORMAT_MATROSKA && !muxerTakes("mp4", audio->codec_id) && muxerTakes("mov", audio->codec_id)) {
        container = "mov";
        coreLog("[record] camera %d: audio codec %s has no ISO-MP4 mapping; muxing QuickTime-style to keep audio",
                camera, name);
    }
    *keepAudio = muxerTakes(container, audio->codec_id);
    if (!*keepAudio)
        coreLog("[record] camera %d: audio codec %s not supported by the container; recording video only", camera,
                name);
    return container;
}

Status mapStreams(Recorder* rec, AVFormatContext* input, int videoIndex, int audioIndex) {
    int next = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        RecordStream& out = rec->streams[i];
        out.time_base = input->streams[i]->time_base;
        if (static_cast<int>(i) != videoIndex && static_cast<int>(i) != audioIndex) continue;
        out.params = avcodec_parameters_alloc();
        if (!out.params) return CoreError::OutOfMemory;
        if (avcodec_parameters_copy(out.params, input->streams[i]->codecpar) < 0) return CoreError::CodecParams;
        out.output_index = next++;
    }
    return {};
}

}  // namespace

Recorder::~Recorder() {
    for (AVPacket* p : queue) av_packet_free(&p);
    for (RecordStream& st : streams) {
        avcodec_parameters_free(&st.params);
        av_packet_free(&st.held);
    }
}

Result<Recorder*> startRecorder(int32_t camera, AVFormatContext* input, int video_index, int audio_index,
                                const std::string& path, int32_t record_format) {
    installFfmpegLogBridge();
    auto* rec = new (std::nothrow) Recorder;
    if (!rec) return CoreError::OutOfMemory;
    rec->streams.resize(input->nb_streams);
    rec->notify = notifyRecording;
    rec->path = path;
    rec->camera = camera;
    rec->record_format = record_format;
    rec->video_index = video_index;
    const AVCodecParameters* audio =
        audio_index >= 0 && audio_index < static_cast<int>(input->nb_streams) ? input->streams[audio_index]->codecpar
                                                                               : nullptr;
    bool keepAudio = false;
    rec->container = chooseContainer(camera, record_format, audio, &keepAudio);
    if (Status st = mapStreams(rec, input, video_index, keepAudio ? audio_index : -1); !st) {
        delete rec;
        return st.error();
    }
    // The GUI hears "started" from the writer once the file is open.
    coreLog("[record] camera %d: recording -> %s (file appears at first keyframe)", camera, rec->path.c_str());
    if (!rec->writer.start([rec] { recorderWriter(rec); })) {
        delete rec;
        return CoreError::Unexpected;
    }
    return rec;
}

namespace {

// Stream thread, once a recording has ended and its writer is joined: a
// camera out of the view that streamed on only for it is paused now. A
// stream being stopped or replaced never waits here for the camera's life
// lock, which its stopper may hold while joining this thread: the pause is
// then owed, and made by the stream that replaces it.
void afterRecordingEnded(StreamState* s) {
    pauseOutOfViewUnless(cameraObject(s->camera), s->camera, [s] { return isStopping(s); });
}

// Takes the waiting request: the camera goes on counting as recording (the
// request becomes a start) in the same locked step. Empty when none waits.
std::string takeRecordRequest(StreamState* s, int32_t* format) {
    MutexLock guard(s->lock);
    if (!s->record_requested) return {};
    s->record_requested = false;
    // A stop from now on is for this recording.
    s->stop_record_requested = false;
    std::string path = std::move(s->record_path);
    s->record_path.clear();
    *format = s->record_format;
    s->record_starting = !path.empty();
    return path;
}

}  // namespace

void startRecordingFromStream(StreamState* s, AVFormatContext* input, int video_index, int audio_index) {
    int32_t format = 0;
    const std::string path = takeRecordRequest(s, &format);
    if (path.empty()) return;
    stopRecorder(s);  // one that ended by itself (its file could not be made)
    Result<Recorder*> rec = startRecorder(s->camera, input, video_index, audio_index, path, format);
    if (!rec) {
        coreLog("[record] camera %d: recorder setup failed (%s)", s->camera, coreErrorName(rec.error()));
        gui_set_recording_detail(s->camera, RECORDING_FAILED, path.c_str(), errorReason(rec.error()).c_str());
        {
            MutexLock guard(s->lock);
            s->record_starting = false;
        }
        afterRecordingEnded(s);
        return;
    }
    MutexLock guard(s->lock);
    s->recorder = *rec;
    s->record_starting = false;
}

void queueRecordPacket(Recorder* rec, const AVPacket* pkt) {
    if (pkt->stream_index < 0 || pkt->stream_index >= static_cast<int>(rec->streams.size())) return;
    MutexLock guard(rec->lock);
    if (rec->stop || rec->streams[pkt->stream_index].output_index < 0) return;
    if (!rec->started) {
        // The file opens at a video keyframe that carries its time stamps.
        bool usable = pkt->stream_index == rec->video_index && (pkt->flags & AV_PKT_FLAG_KEY) &&
                      pkt->pts != AV_NOPTS_VALUE && pkt->dts != AV_NOPTS_VALUE;
        if (!usable) return;
        rec->started = true;
        coreLog("[record] camera %d: first keyframe, writing -> %s", rec->camera, rec->path.c_str());
    }
    if (rec->queue.size() >= RECORD_QUEUE_LIMIT) {
        if (rec->dropped++ == 0)
            coreLog("[record] camera %d: writer backlog full; dropping packets (disk too slow?)", rec->camera);
        return;
    }
    AVPacket* copy = av_packet_clone(pkt);
    if (!copy) return;
    rec->queue.push_back(copy);
    rec->cond.notify_one();
}

void stopRecorder(StreamState* s) {
    Recorder* rec = nullptr;
    {
        MutexLock guard(s->lock);
        rec = s->recorder;
        s->recorder = nullptr;
    }
    if (!rec) return;
    {
        MutexLock guard(rec->lock);
        rec->stop = true;
        rec->cond.notify_all();
    }
    rec->writer.join();
    delete rec;
    afterRecordingEnded(s);
}

void freeEndedRecorder(StreamState* s) {
    Recorder* rec = nullptr;
    {
        MutexLock guard(s->lock);
        rec = s->recorder;
    }
    if (rec && recorderEnded(rec)) stopRecorder(s);
}

void pauseOwedByRecording(StreamState* s) {
    pauseIfOwed(cameraObject(s->camera), s->camera, [s] { return isStopping(s); });
}

bool recordingActive(StreamState* s) {
    MutexLock guard(s->lock);
    return s->recorder != nullptr && !recorderEnded(s->recorder);
}

bool recorderEnded(Recorder* rec) {
    MutexLock guard(rec->lock);
    return rec->ended;
}
