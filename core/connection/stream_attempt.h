#pragma once
// Everything one attempt of the stream engine opens; the destructor ends an
// active recording and frees it all, whichever way the attempt ends.

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include "core/connection/decode_lag.h"
#include "core/connection/decode_shedding.h"
#include "core/connection/stream_nv12.h"
#include "core/connection/stream_picture_join.h"
#include "core/connection/stream_stats.h"
#include "foundation/core_error.h"
#include "core/runtime_records.h"

struct StreamAttempt {
    explicit StreamAttempt(StreamState* state) : s(state) {}
    ~StreamAttempt();
    StreamAttempt(const StreamAttempt&) = delete;
    StreamAttempt& operator=(const StreamAttempt&) = delete;

    StreamState* s;
    std::string url;
    AVFormatContext* input = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwrContext* resampler = nullptr;
    Nv12Converter converter;
    AVPacket* packet = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* audioFrame = nullptr;
    AVFrame* transferFrame = nullptr;  // hardware frames copied to system memory
    std::vector<float> audioBuffer;
    int videoIndex = -1;
    int audioIndex = -1;        // decoded audio stream
    int recordAudioIndex = -1;  // audio stream a recording takes
    int64_t lastVideoMs = 0;
    int64_t lastStatsMs = 0;  // last "[stream] stats" line (monotonic ms)
    // What the decoder may skip: the counts of the window under way (started
    // at windowStartMs, monotonic), the rule's memory (its level is the one
    // asked for) and the level the decoder runs at (counted for the stats line).
    DecodeWindow window;
    int64_t windowStartMs = 0;
    DecodeShedding shedding;
    DecodeLevelCount decodeLevel;
    // How much of each GOP is decoded while the reads lag behind the camera.
    DecodeLag lag;
    // The packets of one picture joined before decoding (see
    // stream_picture_join.h): the picture held so far, when its first packet
    // was read, and whether a cut was told in the log (once per attempt).
    PictureJoin join;
    AVPacket* heldPicture = nullptr;
    LagPacket heldStamp;
    bool cutTold = false;
    // A decoded picture the decoder flagged as broken is not shown, unless
    // every picture has come out broken for a while; the first one is told
    // in the log (once per attempt).
    bool brokenTold = false;
    uint32_t brokenInRow = 0;
    // A picture too small to show is told once per attempt; the status goes
    // back to streaming once, at the first picture that can be shown.
    enum class TooSmall { NotSeen, Told, Recovered } tooSmall = TooSmall::NotSeen;
    // Set by get_format when the decoder does not offer the hardware format.
    bool hardwareRefused = false;
    // The input (stream thread only): the context while avformat_open_input
    // runs, the address last checked against the one asked for, whether the
    // input was refused, and the end of the close's grace (0: not closing).
    const AVFormatContext* opening = nullptr;
    std::string checkedUrl;
    bool inputRefused = false;
    int64_t closeDeadlineMs = 0;
};

// Opens the input (options, interrupt callback, probe). AvError on failure.
Status openStreamInput(StreamAttempt& a);

// A video packet the probe kept before the stream's time stamps were known
// has no decoding time stamp; in a stream without reordered frames (as the
// probe found it) that is its presentation time stamp. A recording can then
// begin at the stream's first key frame.
void stampMissingDts(AVPacket* packet, const AVCodecParameters* video);

// The input's interrupt callback (opaque: the StreamAttempt). Besides the
// stream's stop and packet deadline it ends the input when FFmpeg follows a
// redirect to another host or port (the credentials stay with the camera)
// or the stream description has more media sections than a camera needs;
// while the input is closed it allows CLOSE_GRACE_MS for the TEARDOWN.
int inputInterruptCallback(void* opaque);

// Finds the video stream and opens its decoder, in hardware when the GUI
// offers a device and software mode is off.
Status openVideoDecoder(StreamAttempt& a);

// Finds and opens the audio decoder and resampler; on any failure the
// attempt simply plays without audio.
void openAudioDecoder(StreamAttempt& a);

// Joins the packets of a picture, decodes each whole picture and hands its
// frames to the GUI.
Status handleVideoPacket(StreamAttempt& a, const AVPacket* packet);

// Decodes one audio packet and pushes 48 kHz stereo float to the GUI.
void handleAudioPacket(StreamAttempt& a, const AVPacket* packet);

// The hardware decoder's get_format: the hardware format when offered, else
// the first software format (marking the attempt as refused by the hardware).
AVPixelFormat chooseDecoderFormat(const AVPixelFormat* offered, AVPixelFormat hardware, bool* refused);
