// The recorder's writer thread: opens the file at the first queued packet (a
// video keyframe), writes packets in queue order and finishes the file.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "boundary/coded_values.h"
#include "core/connection/recorder.h"
#include "core/connection/stream_engine.h"
#include "core/core_log.h"

namespace {

// One time base per stream: its first packet's dts, taken from pts and dts
// alike so B-frames keep pts >= dts and each stream starts at 0.
bool rebaseTimestamps(RecordStream& st, AVPacket* pkt) {
    if (st.base == AV_NOPTS_VALUE) st.base = pkt->dts;
    if (pkt->dts < st.base) return false;  // older than the stream's start
    pkt->pts -= st.base;
    pkt->dts -= st.base;
    if (pkt->pts < pkt->dts) pkt->pts = pkt->dts;
    return true;
}

Status createOutputStreams(Recorder* rec) {
    for (RecordStream& in : rec->streams) {
        if (in.output_index < 0) continue;
        AVStream* out = avformat_new_stream(rec->output, nullptr);
        if (!out) return CoreError::OutOfMemory;
        if (avcodec_parameters_copy(out->codecpar, in.params) < 0) return CoreError::CodecParams;
        out->codecpar->codec_tag = 0;
        out->time_base = in.time_base;
    }
    return {};
}

Status attachFileIo(Recorder* rec) {
    // Never over an existing file (the GUI picks a free name); a named pipe
    // that is already there holds nothing to lose and is written.
    rec->fd = ::open(rec->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    struct stat st{};
    if (rec->fd < 0 && errno == EEXIST && ::lstat(rec->path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
        rec->fd = ::open(rec->path.c_str(), O_WRONLY | O_CLOEXEC);
    if (rec->fd < 0) return CoreError::OpenFile;
    auto* buffer = static_cast<unsigned char*>(av_malloc(RECORD_AVIO_BUFFER));
    if (!buffer) return CoreError::OutOfMemory;
    AVIOContext* io =
        avio_alloc_context(buffer, RECORD_AVIO_BUFFER, 1, rec, nullptr, recorderAvioWrite, recorderAvioSeek);
    if (!io) {
        av_free(buffer);
        return CoreError::OutOfMemory;
    }
    rec->output->pb = io;
    rec->output->flags |= AVFMT_FLAG_CUSTOM_IO;
    return {};
}

void freeOutput(Recorder* rec) {
    if (!rec->output) return;
    if (rec->output->pb) {
        av_freep(&rec->output->pb->buffer);
        avio_context_free(&rec->output->pb);
    }
    avformat_free_context(rec->output);
    rec->output = nullptr;
}

void closeFile(Recorder* rec) {
    if (rec->fd >= 0) ::close(rec->fd);
    rec->fd = -1;
}

Status writeHeader(Recorder* rec) {
    AVDictionary* options = nullptr;
    if (rec->record_format == RECORD_FORMAT_FRAGMENTED_MP4)
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    int rc = avformat_write_header(rec->output, &options);
    av_dict_free(&options);
    if (rc >= 0) return {};
    char text[64];
    coreLog("[record] camera %d: header write failed (%s)", rec->camera, avErrorText(rc, text, sizeof text));
    return CoreError::WriteHeader;
}

Status openSteps(Recorder* rec) {
    if (avformat_alloc_output_context2(&rec->output, nullptr, rec->container, rec->path.c_str()) < 0 ||
        !rec->output)
        return CoreError::MuxerAlloc;
    if (Status st = createOutputStreams(rec); !st) return st;
    if (Status st = attachFileIo(rec); !st) return st;
    return writeHeader(rec);
}

void writeHeld(Recorder* rec, RecordStream& st) {
    AVPacket* pkt = st.held;
    st.held = nullptr;
    if (!pkt) return;
    Status written = rec->write_failed ? Status(CoreError::WriteFrame) : writeRecordPacket(rec, pkt);
    av_packet_free(&pkt);
    if (rec->write_failed) return;
    if (!written) {
        if (++rec->consecutive_failures >= RECORD_MAX_WRITE_FAILURES) {
            coreLog("[record] camera %d: %d consecutive write failures; finalizing partial file %s", rec->camera,
                    rec->consecutive_failures, rec->path.c_str());
            rec->write_failed = true;
        }
        return;
    }
    rec->consecutive_failures = 0;
    rec->wrote_something = true;
    int64_t now = monotonicMs();
    if (rec->last_sync_ms == 0 || now - rec->last_sync_ms >= RECORD_SYNC_INTERVAL_MS) {
        rec->last_sync_ms = now;
        syncRecording(rec);
    }
}

// Slices of one picture can arrive as several packets with the same time
// stamps; a file sample is the whole picture, so they are joined.
// Both packets are first made private to this thread: their buffers can still
// be shared with the demuxer of the stream thread.
bool joinSlice(AVPacket* held, AVPacket* pkt) {
    int oldSize = held->size;
    if (av_packet_make_writable(pkt) < 0 || av_packet_make_writable(held) < 0 ||
        av_grow_packet(held, pkt->size) < 0)
        return false;
    std::memcpy(held->data + oldSize, pkt->data, static_cast<std::size_t>(pkt->size));
    held->flags |= pkt->flags & AV_PKT_FLAG_KEY;
    return true;
}

void writeOne(Recorder* rec, AVPacket* pkt) {
    if (rec->write_failed) return;
    if (pkt->pts == AV_NOPTS_VALUE || pkt->dts == AV_NOPTS_VALUE) return;  // never opens nor counts
    if (!rec->output && !openRecordOutput(rec)) return;
    RecordStream& st = rec->streams[pkt->stream_index];
    if (!rebaseTimestamps(st, pkt)) return;
    if (st.held && pkt->dts <= st.held->dts) {
        if (pkt->dts == st.held->dts) joinSlice(st.held, pkt);
        return;  // an older packet would break the muxer's order
    }
    writeHeld(rec, st);
    st.held = av_packet_alloc();
    if (st.held) av_packet_move_ref(st.held, pkt);
}

void writeAllHeld(Recorder* rec) {
    for (RecordStream& st : rec->streams) writeHeld(rec, st);
}

uint64_t droppedPackets(Recorder* rec) {
    MutexLock guard(rec->lock);
    return rec->dropped;
}

int finish(Recorder* rec) {
    if (rec->output) writeAllHeld(rec);
    if (rec->wrote_something) {
        int rc = av_write_trailer(rec->output);
        if (rc < 0) {
            char text[64];
            coreLog("[record] camera %d: trailer write failed (%s): %s", rec->camera,
                    avErrorText(rc, text, sizeof text), rec->path.c_str());
        }
        syncRecording(rec);
        freeOutput(rec);
        closeFile(rec);
        if (const uint64_t dropped = droppedPackets(rec); dropped > 0)
            coreLog("[record] camera %d: %llu packets were dropped (disk backlog)", rec->camera,
                    static_cast<unsigned long long>(dropped));
        if (rc < 0 || rec->write_failed) return RECORDING_FAILED;
        coreLog("[record] camera %d: saved %s", rec->camera, rec->path.c_str());
        return RECORDING_SAVED;
    }
    bool opened = rec->output != nullptr;
    freeOutput(rec);
    closeFile(rec);
    if (opened) ::unlink(rec->path.c_str());
    if (rec->write_failed) return RECORDING_FAILED;
    coreLog("[record] camera %d: stopped before the first keyframe; nothing recorded (no file): %s", rec->camera,
            rec->path.c_str());
    return RECORDING_EMPTY;
}

}  // namespace

const char* avErrorText(int code, char* buf, std::size_t size) {
    if (av_strerror(code, buf, size) < 0) std::snprintf(buf, size, "unknown FFmpeg error");
    return buf;
}

Status openRecordOutput(Recorder* rec) {
    Status st = openSteps(rec);
    if (st) return st;
    bool fileCreated = rec->fd >= 0;
    closeFile(rec);
    freeOutput(rec);
    coreLog("[record] camera %d: open failed (%s): %s", rec->camera, coreErrorName(st.error()), rec->path.c_str());
    if (fileCreated) ::unlink(rec->path.c_str());
    rec->write_failed = true;
    return st;
}

Status writeRecordPacket(Recorder* rec, AVPacket* pkt) {
    RecordStream& st = rec->streams[pkt->stream_index];
    AVStream* out = rec->output->streams[st.output_index];
    pkt->stream_index = st.output_index;
    pkt->pos = -1;
    av_packet_rescale_ts(pkt, st.time_base, out->time_base);
    int rc = av_write_frame(rec->output, pkt);
    if (rc >= 0) return {};
    char text[64];
    coreLog("[record] camera %d: dropping a packet (write failed: %s)", rec->camera,
            avErrorText(rc, text, sizeof text));
    return CoreError::WriteFrame;
}

void recorderWriter(Recorder* rec) {
    for (;;) {
        AVPacket* pkt = nullptr;
        {
            UniqueLock lock(rec->lock);
            rec->cond.wait(lock.native(), [rec]() REQUIRES(rec->lock) { return !rec->queue.empty() || rec->stop; });
            if (rec->queue.empty()) break;  // stop, with every queued packet written
            pkt = rec->queue.front();
            rec->queue.pop_front();
        }
        writeOne(rec, pkt);
        av_packet_free(&pkt);
    }
    int state = finish(rec);
    if (rec->notify) rec->notify(rec->camera, state, rec->path.c_str());
}
