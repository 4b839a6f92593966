/*
 * Routes FFmpeg's log messages into coreLog. The callback, installed once, formats warnings and
 * worse into a fixed buffer, trims line ends and hands the line to the sink. The sink hides user
 * credentials in URLs before logging.
 */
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

// Where the word starting at from ends: at white space, a quote or an angle bracket.
std::size_t wordEnd(std::string_view line, std::size_t from) {
    std::size_t end = line.find_first_of(" \t\r\n\"<>", from);
    return end == std::string_view::npos ? line.size() : end;
}
}  // namespace

std::string withoutUrlCredentials(std::string_view line) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t scheme = line.find("://"); scheme != std::string_view::npos;
         scheme = line.find("://", scheme + 3)) {
        std::size_t info = scheme + 3;
        // Skips a "://" inside text already replaced.
        if (info < copied) continue;
        std::size_t end = wordEnd(line, info);
        std::size_t at = line.substr(info, end - info).rfind('@');
        if (at == std::string_view::npos) continue;
        out.append(line.substr(copied, info - copied));
        out += "***";
        copied = info + at;  // the "@" and the host stay
    }
    out.append(line.substr(copied));
    return out;
}

void installFfmpegLogBridge() {
    // Only the first call installs the callback, even when calls race.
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
    // Guarantees a terminated string before strlen.
    buf[FFMPEG_LINE_BYTES - 1] = '\0';
    std::size_t len = std::strlen(buf);
    while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[--len] = '\0';
    if (len == 0) return;
    ffmpegLogSink(level, buf);
}

void ffmpegLogSink(int, const char* line) {
    if (!line) return;
    coreLog("[ffmpeg] %s", withoutUrlCredentials(line).c_str());
}
