// The recorder's writer thread: opens the file at the first queued packet (a
// video keyframe), writes packets in queue order and finishes the file.

#include "boundary/coded_values.h"
#include "core/connection/recorder.h"
#include "core/connection/picture_start.h"
#include "core/connection/stream_engine.h"
#include "core/core_log.h"
#include "platform/error_names.h"

namespace {

void noteFailure(Recorder* rec, const std::string& reason) {
    if (rec->failure.empty()) rec->failure = reason;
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
    Status opened = rec->file.open(rec->path, FileOpen::CreateNew, 0644);
    if (!opened && rec->file.nameTaken() && nameKind(rec->path) == NameKind::NamedPipe)
        opened = rec->file.open(rec->path, FileOpen::WriteExisting);
    if (!opened) {
        noteFailure(rec, osErrorText(rec->file.systemError()));
        return CoreError::OpenFile;
    }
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
    if (rec->file.isOpen()) (void)rec->file.close();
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
    noteFailure(rec, text);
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
// stamps, as many as the camera codes it in; a file sample is the whole
// picture, so they are joined, up to the byte bound. What tells one picture
// from the next is the packets' own slice headers: a camera whose clock
// stands still sends every picture with one time stamp, and those stay
// samples of their own. A codec whose slice headers are not read (MJPEG,
// MPEG-4 part 2) has nothing that tells them apart: each packet is a sample.
bool joinsHeld(const Recorder* rec, const RecordStream& st, const AVPacket* pkt) {
    if (!st.held || pkt->stream_index != rec->video_index || !readsPictureStarts(st.params->codec_id)) return false;
    int64_t dts = 0;
    if (__builtin_add_overflow(pkt->dts, st.offset, &dts) || dts != st.held->dts) return false;
    if (pkt->size > RECORD_JOIN_MAX_BYTES - st.held->size) return false;
    // Before the picture has a slice, what comes (parameter sets, SEI, its
    // first slice) belongs to it; after, only a further slice of that picture
    // does: parameter sets or SEI on their own open the next one.
    return !st.held_has_slice ||
           pictureStartOf(st.params->codec_id, pkt->data, static_cast<std::size_t>(pkt->size)) ==
               PictureStart::SamePicture;
}

bool packetHoldsSlice(const RecordStream& st, const AVPacket* pkt) {
    return holdsSlice(st.params->codec_id, pkt->data, static_cast<std::size_t>(pkt->size));
}

// Both packets are first made private to this thread: their buffers can still
// be shared with the demuxer of the stream thread.
bool joinSlice(RecordStream& st, AVPacket* pkt) {
    if (av_packet_make_writable(pkt) < 0 || !appendToPicture(st.held, pkt)) return false;
    st.held_has_slice = st.held_has_slice || packetHoldsSlice(st, pkt);
    return true;
}

void hold(RecordStream& st, AVPacket* pkt) {
    st.held = av_packet_alloc();
    if (!st.held) return;
    av_packet_move_ref(st.held, pkt);
    st.held_has_slice = packetHoldsSlice(st, st.held);
}

// Counts a packet whose time stamps cannot go into the file.
void dropOutOfOrder(Recorder* rec) {
    if (rec->out_of_order++ == 0)
        coreLog("[record] camera %d: a packet without usable time stamps was dropped", rec->camera);
}

// The first packet (a video keyframe with time stamps) opens the file; the
// GUI hears "started" only then.
bool ensureOpen(Recorder* rec) {
    if (rec->output) return true;
    if (!openRecordOutput(rec)) return false;
    if (rec->notify) rec->notify(rec->camera, RECORDING_STARTED, rec->path.c_str(), "");
    return true;
}

// Places the packet on its stream's time line; false when it is dropped.
bool place(Recorder* rec, RecordStream& st, AVPacket* pkt) {
    // Within one stream no real gap is longer than the packet deadline.
    const int64_t jumpLimit = av_rescale_q(PACKET_TIMEOUT_MS, AVRational{1, 1000}, st.time_base);
    switch (placeTimestamps(st, pkt, jumpLimit)) {
        case Placement::Placed: return true;
        case Placement::Moved:
            if (rec->moved++ == 0)
                coreLog("[record] camera %d: the camera's time stamps stepped back or jumped; the file goes on "
                        "after the last packet",
                        rec->camera);
            return true;
        case Placement::Repeated:
            if (rec->repeated++ == 0)
                coreLog("[record] camera %d: packets repeat the time stamp of the one before; each goes one step "
                        "after it",
                        rec->camera);
            return true;
        case Placement::Unplaceable: break;
    }
    dropOutOfOrder(rec);
    return false;
}

void writeOne(Recorder* rec, AVPacket* pkt) {
    if (rec->write_failed) return;
    if (pkt->pts == AV_NOPTS_VALUE || pkt->dts == AV_NOPTS_VALUE) {
        if (rec->output) dropOutOfOrder(rec);  // the first queued packet always has them
        return;
    }
    if (!ensureOpen(rec)) return;
    RecordStream& st = rec->streams[pkt->stream_index];
    if (joinsHeld(rec, st, pkt) && joinSlice(st, pkt)) return;
    if (!place(rec, st, pkt)) return;
    writeHeld(rec, st);
    hold(st, pkt);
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
            noteFailure(rec, text);
        }
        syncRecording(rec);
        freeOutput(rec);
        closeFile(rec);
        if (const uint64_t dropped = droppedPackets(rec); dropped > 0)
            coreLog("[record] camera %d: %llu packets were dropped (disk backlog)", rec->camera,
                    static_cast<unsigned long long>(dropped));
        if (rc < 0 || rec->write_failed) return RECORDING_FAILED;
        return RECORDING_SAVED;
    }
    bool opened = rec->output != nullptr;
    freeOutput(rec);
    closeFile(rec);
    if (opened) (void)removeFile(rec->path);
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
    bool fileCreated = rec->file.isOpen();
    closeFile(rec);
    freeOutput(rec);
    noteFailure(rec, errorReason(st.error()));
    coreLog("[record] camera %d: open failed (%s: %s): %s", rec->camera, coreErrorName(st.error()),
            rec->failure.c_str(), rec->path.c_str());
    if (fileCreated) (void)removeFile(rec->path);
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
    noteFailure(rec, text);
    return CoreError::WriteFrame;
}

namespace {

// The next queued packet; null at a stop, with every queued packet written.
AVPacket* nextPacket(Recorder* rec) {
    UniqueLock lock(rec->lock);
    rec->cond.wait(lock.native(), [rec]() REQUIRES(rec->lock) { return !rec->queue.empty() || rec->stop; });
    if (rec->queue.empty()) return nullptr;
    AVPacket* pkt = rec->queue.front();
    rec->queue.pop_front();
    return pkt;
}

// A recording that cannot write ends at once: nothing more is queued, and
// what waits is thrown away.
void endAtOnce(Recorder* rec) {
    MutexLock guard(rec->lock);
    rec->stop = true;
    for (AVPacket* p : rec->queue) av_packet_free(&p);
    rec->queue.clear();
}

// The final state's note for the user and its log line.
std::string finalNote(Recorder* rec, int state) {
    std::string note;
    if (state == RECORDING_FAILED) {
        note = rec->failure;
        coreLog("[record] camera %d: recording failed (%s): %s", rec->camera,
                note.empty() ? "unknown reason" : note.c_str(), rec->path.c_str());
    } else if (state == RECORDING_SAVED) {
        if (rec->out_of_order > 0)
            note = "dropped " + std::to_string(rec->out_of_order) + " packets with timestamps out of order";
        if (rec->repeated > 0)
            note += (note.empty() ? "" : "; ") + std::string("placed ") + std::to_string(rec->repeated) +
                    " packets with a repeated timestamp one step apart";
        if (note.empty())
            coreLog("[record] camera %d: saved %s", rec->camera, rec->path.c_str());
        else
            coreLog("[record] camera %d: saved %s (%s)", rec->camera, rec->path.c_str(), note.c_str());
    }
    return note;
}

}  // namespace

void recorderWriter(Recorder* rec) {
    while (AVPacket* pkt = nextPacket(rec)) {
        writeOne(rec, pkt);
        av_packet_free(&pkt);
        // A file that could not be made, or a disk that keeps refusing
        // writes, ends the recording now rather than at the user's stop.
        if (rec->write_failed) {
            endAtOnce(rec);
            break;
        }
    }
    const int state = finish(rec);
    if (rec->moved > 0)
        coreLog("[record] camera %d: the file's time line bridged %llu steps of the camera's clock", rec->camera,
                static_cast<unsigned long long>(rec->moved));
    const std::string note = finalNote(rec, state);
    if (rec->notify) rec->notify(rec->camera, state, rec->path.c_str(), note.c_str());
    // Whatever the end brings to the camera (a pause out of the view) is for
    // the stream thread once it has joined this one: the writer never takes
    // the camera's life lock, which a stop that joins the stream holds.
    MutexLock guard(rec->lock);
    rec->ended = true;
}
