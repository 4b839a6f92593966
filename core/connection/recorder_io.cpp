// The recorder's own file I/O under FFmpeg's muxer, and its syncs to disk.
#include <cstdio>

#include "core/connection/recorder.h"
#include "core/core_log.h"
#include "platform/error_names.h"

int recorderAvioWrite(void* opaque, uint8_t* buffer, int size) {
    auto* rec = static_cast<Recorder*>(opaque);
    if (size <= 0) return 0;
    // The system's reason goes up to the muxer (and to the user): a full
    // disk is ENOSPC, not a generic failure.
    if (!rec->file.writeAll(buffer, static_cast<std::size_t>(size))) return AVERROR(rec->file.systemError());
    return size;
}

int64_t recorderAvioSeek(void* opaque, int64_t offset, int whence) {
    auto* rec = static_cast<Recorder*>(opaque);
    if (!rec->file.isOpen()) return -1;
    if (whence == AVSEEK_SIZE) {
        Result<int64_t> size = rec->file.size();
        return size ? *size : -1;
    }
    int64_t position = -1;
    if (whence == SEEK_SET) {
        position = offset;
    } else if (whence == SEEK_CUR) {
        Result<int64_t> current = rec->file.position();
        if (!current) return -1;
        position = *current + offset;
    } else if (whence == SEEK_END) {
        Result<int64_t> size = rec->file.size();
        if (!size) return -1;
        position = *size + offset;
    } else {
        return -1;
    }
    if (position < 0 || !rec->file.seekTo(position)) return -1;
    return position;
}

void syncRecording(Recorder* rec) {
    if (rec->output && rec->output->pb) avio_flush(rec->output->pb);
    if (!rec->file.isOpen()) return;
    Status synced = rec->file.syncData();
    if (synced) return;
    coreLog("[record] camera %d: sync to disk failed (%s: %s)", rec->camera, coreErrorName(synced.error()),
            osErrorText(rec->file.systemError()).c_str());
}
