#include "core/connection/ffmpeg_log_bridge.h"

#include <atomic>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

#include "core/core_log.h"

namespace {
constexpr std::size_t FFMPEG_LINE_BYTES = 1024;
std::atomic<bool> bridgeInstalled{false};
}  // namespace

void installFfmpegLogBridge() {
    if (bridgeInstalled.exchange(true)) return;
    av_log_set_callback(ffmpegLogCallback);
}

void ffmpegLogCallback(void* context, int level, const char* fmt, va_list args) {
    if (level > AV_LOG_WARNING) return;
    int printPrefix = 1;  // a fresh flag per call: every message gets FFmpeg's own prefix
    char buf[FFMPEG_LINE_BYTES];
    va_list copy;
    va_copy(copy, args);
    av_log_format_line(context, level, fmt, copy, buf, sizeof buf, &printPrefix);
    va_end(copy);
    buf[FFMPEG_LINE_BYTES - 1] = '\0';
    std::size_t len = std::strlen(buf);
    while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[--len] = '\0';
    if (len == 0) return;
    ffmpegLogSink(level, buf);
}

void ffmpegLogSink(int, const char* line) {
    if (!line) return;
    coreLog("[ffmpeg] %s", line);
}
