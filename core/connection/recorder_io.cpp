// The recorder's own file I/O under FFmpeg's muxer, and its syncs to disk.
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "core/connection/recorder.h"
#include "core/core_log.h"
#include "platform/error_names.h"

int recorderAvioWrite(void* opaque, uint8_t* buffer, int size) {
    auto* rec = static_cast<Recorder*>(opaque);
    if (size <= 0) return 0;
    int done = 0;
    while (done < size) {
        ssize_t n = ::write(rec->fd, buffer + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        // The system's reason goes up to the muxer (and to the user): a full
        // disk is ENOSPC, not a generic failure.
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR(ENOSPC);
        done += static_cast<int>(n);
    }
    return size;
}

int64_t recorderAvioSeek(void* opaque, int64_t offset, int whence) {
    auto* rec = static_cast<Recorder*>(opaque);
    if (rec->fd < 0) return -1;
    struct stat st {};
    if (whence == AVSEEK_SIZE) return ::fstat(rec->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    int64_t position = -1;
    if (whence == SEEK_SET) {
        position = offset;
    } else if (whence == SEEK_CUR) {
        off_t current = ::lseek(rec->fd, 0, SEEK_CUR);
        if (current < 0) return -1;
        position = current + offset;
    } else if (whence == SEEK_END) {
        if (::fstat(rec->fd, &st) != 0) return -1;
        position = st.st_size + offset;
    } else {
        return -1;
    }
    if (position < 0 || ::lseek(rec->fd, position, SEEK_SET) < 0) return -1;
    return position;
}

void syncRecording(Recorder* rec) {
    if (rec->output && rec->output->pb) avio_flush(rec->output->pb);
    if (rec->fd < 0 || ::fdatasync(rec->fd) == 0) return;
    int err = errno;
    if (err == 0 || err == EINVAL) return;  // EINVAL: a file that cannot be synced (a pipe)
    coreLog("[record] camera %d: sync to disk failed (%s: %s)", rec->camera, coreErrorName(errorFromErrno(err)),
            osErrorText(err).c_str());
}
