#pragma once
// The recorder: packets of a playing stream, without re-encoding, into a
// fragmented MP4, MP4, QuickTime or Matroska file written by its own thread.
// States reported through gui_set_recording: RecordingState (boundary/coded_values.h).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/core_error.h"
#include "core/runtime_records.h"
#include "platform/file_handle.h"
#include "platform/threads.h"

extern "C" {
#include <libavformat/avformat.h>
}

constexpr std::size_t RECORD_QUEUE_LIMIT = 600;
constexpr int RECORD_AVIO_BUFFER = 65536;
constexpr int64_t RECORD_SYNC_INTERVAL_MS = 5000;
constexpr int RECORD_MAX_WRITE_FAILURES = 32;
// The most bytes joined into one sample as slices of one picture (H.264 and
// H.265 only: packets of other codecs are never joined).
constexpr int RECORD_JOIN_MAX_BYTES = 4 << 20;

struct RecordStream {
    int output_index = -1;  // -1 = not recorded
    AVCodecParameters* params = nullptr;
    AVRational time_base{0, 1};
    // Added to the camera's time stamps: minus the first packet's dts, so the
    // stream starts at 0, and moved at every step back or jump of the camera's
    // clock so the file's time stamps keep going forward.
    int64_t offset = 0;
    int64_t last_dts = AV_NOPTS_VALUE;  // the last placed packet's dts (file time)
    int64_t step = 0;                   // the last regular dts step, for placing a packet after a jump
    AVPacket* held = nullptr;           // the last sample, written once the next packet is not part of it
    bool held_has_slice = false;        // held holds a slice of its picture
};

// Places a packet's time stamps on the stream's file time line (pts and dts
// moved alike). A dts that goes back, or forward by more than jump_limit, is
// moved to just after the last one (Moved), and so is one equal to the last
// one (Repeated: slices of one picture were joined before). Unplaceable when
// the packet cannot be placed.
enum class Placement { Placed, Moved, Repeated, Unplaceable };
Placement placeTimestamps(RecordStream& st, AVPacket* pkt, int64_t jump_limit);

// Fields grouped by who may touch them; the clang build checks the GUARDED_BY ones.
struct Recorder {
    ~Recorder();
    // Set before the writer thread starts, read-only after.
    // detail: why it failed, or what a saved file lost; may be empty.
    void (*notify)(int camera, int state, const char* path, const char* detail) = nullptr;
    std::string path;
    const char* container = "mp4";
    std::vector<RecordStream> streams;  // output_index and params; base and held: writer thread
    int32_t camera = 0;
    int32_t record_format = 0;
    int32_t video_index = -1;

    // Under lock; cond is woken on every packet and on stop.
    Mutex lock;
    std::condition_variable cond;
    std::deque<AVPacket*> queue GUARDED_BY(lock);
    uint64_t dropped GUARDED_BY(lock) = 0;
    bool stop GUARDED_BY(lock) = false;
    bool started GUARDED_BY(lock) = false;
    // The writer has reported the recording's end; the stream thread only
    // has to join and free it.
    bool ended GUARDED_BY(lock) = false;

    // The stream thread that started it (it starts and joins the writer).
    ThreadHandle writer;

    // Writer thread only.
    AVFormatContext* output = nullptr;
    FileHandle file;
    int64_t last_sync_ms = 0;  // monotonic; 0 = never synced
    int consecutive_failures = 0;
    bool write_failed = false;
    bool wrote_something = false;
    std::string failure;       // the first failure's reason, for the user
    uint64_t out_of_order = 0;  // packets dropped because their time stamps could not be placed
    uint64_t moved = 0;         // steps of the camera's clock the file's time line bridged
    uint64_t repeated = 0;      // packets placed a step after the last one for repeating its time stamp
};

// Stream thread: takes a waiting record request of the state and starts a recorder.
void startRecordingFromStream(StreamState* s, AVFormatContext* input, int video_index, int audio_index);

Result<Recorder*> startRecorder(int32_t camera, AVFormatContext* input, int video_index, int audio_index,
                                const std::string& path, int32_t record_format);

// Stream thread, for every packet read while a recording is active.
void queueRecordPacket(Recorder* rec, const AVPacket* pkt);

// Stream thread: stops, drains, finishes and frees the active recorder, then
// pauses a camera out of the view that streamed on only for it (or owes it
// the pause while its stream is being stopped or replaced).
void stopRecorder(StreamState* s);

// Stream thread: frees a recorder whose writer ended by itself (its file
// could not be made, or the disk kept refusing writes), as stopRecorder.
void freeEndedRecorder(StreamState* s);

// Stream thread, for every packet read: pauses a camera out of the view that
// the end of a recording owed a pause its stream, being stopped or replaced
// then, could not make (the replaced stream's successor goes no further).
void pauseOwedByRecording(StreamState* s);

// True while the state has an active recorder (one whose writer has not ended).
bool recordingActive(StreamState* s);

// True once the writer has reported the recording's end (any thread).
bool recorderEnded(Recorder* rec);

// Internals shared by the recorder's files.
void recorderWriter(Recorder* rec);
// Rescales an already rebased packet to its output stream and writes it.
Status writeRecordPacket(Recorder* rec, AVPacket* pkt);
Status openRecordOutput(Recorder* rec);
void syncRecording(Recorder* rec);
int recorderAvioWrite(void* opaque, uint8_t* buffer, int size);
int64_t recorderAvioSeek(void* opaque, int64_t offset, int whence);
const char* avErrorText(int code, char* buf, std::size_t size);
