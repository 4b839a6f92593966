#pragma once
// The stream engine: one thread per running StreamState plays the camera's RTSP
// address in attempts (open, decode, hand frames and audio to the GUI) until it
// is told to stop; between attempts it waits 2 s and plays again.

#include <cstdint>

#include "foundation/core_error.h"
#include "core/runtime_records.h"
#include "foundation/monotonic_clock.h"

constexpr int64_t PACKET_TIMEOUT_MS = 15000;
constexpr int64_t DECODE_STALL_MS = 10000;
constexpr int64_t HW_RETRY_MS = 300000;
constexpr int64_t RECONNECT_WAIT_MS = 2000;
constexpr int AUDIO_OUT_RATE = 48000;
constexpr int AUDIO_OUT_CHANNELS = 2;
// How long closing an input may take, so that a deliberate stop still sends
// RTSP TEARDOWN but never waits long on a dead camera.
constexpr int64_t CLOSE_GRACE_MS = 800;
// A camera offers video, audio, metadata and perhaps a back channel; a stream
// description with more media sections than this is refused.
constexpr int MAX_MEDIA_SECTIONS = 8;

// Thread entry; returns when the state is stopping or a switch candidate failed.
void streamThread(StreamState* s);

// One attempt. Success only when it ended because the state is stopping.
Status playOnce(StreamState* s);

// The input's interrupt callback: 1 aborts the I/O in progress.
int interruptCallback(void* opaque);
void resetPacketDeadline(StreamState* s);
bool isStopping(StreamState* s);
// The cell's status while frames are shown: "Streaming (VAAPI)" or
// "Streaming (software)"; "Streaming (damaged pictures)" while the pictures
// shown are ones the decoder had to patch (damaged).
const char* decodeStatus(StreamState* s, bool damaged = false);

// "ffmpeg camera <n>: <operation> failed: <text>"; nothing while stopping.
void logFfmpegError(StreamState* s, const char* operation, int code);

