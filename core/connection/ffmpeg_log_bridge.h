#pragma once
// Routes FFmpeg's own diagnostics into the core log: warnings and worse only,
// one "[ffmpeg] " line per message, nothing from FFmpeg's default printer.

#include <cstdarg>
#include <string>
#include <string_view>

// Installs the hook once per process; later calls do nothing. Call it before
// the first FFmpeg use (start-up does; every stream thread does too).
void installFfmpegLogBridge();

// FFmpeg's log callback (the signature av_log_set_callback expects).
void ffmpegLogCallback(void* context, int level, const char* fmt, va_list args);

// The line with the user information of every address in it ("scheme://" up
// to the last "@" of the same word) replaced by "***": FFmpeg's messages may
// carry the camera's address, and a password never reaches the log.
std::string withoutUrlCredentials(std::string_view line);

// Writes "[ffmpeg] " + line as one core log line; the level is not used.
void ffmpegLogSink(int level, const char* line);
