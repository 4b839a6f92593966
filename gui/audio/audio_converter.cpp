/*
 * init chooses between a plain copy and a libswresample context, based on the device format.
 * inputFor and convert then turn canonical frames into device frames, and heldFrames reports what
 * the resampler still holds. Without a context, frames are copied one to one, with output sized by
 * frameBytes_.
 */
#include "gui/audio/audio_converter.h"

#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "gui/audio/audio_ring.h"

AudioConverter::~AudioConverter() { swr_free(&swr_); }

int AudioConverter::init(const AudioDeviceFormat& device) {
    swr_free(&swr_);
    rate_ = device.rate;
    const bool int16 = device.sample == AudioSampleFormat::Int16;
    frameBytes_ = device.channels * (int16 ? 2 : 4);
    // Float at 48 kHz stereo needs no resampler, so swr_ stays null and direct() reports true.
    if (!int16 && device.rate == AUDIO_RATE && device.channels == AUDIO_CHANNELS) return 0;
    AVChannelLayout in{}, out{};
    av_channel_layout_default(&in, AUDIO_CHANNELS);
    av_channel_layout_default(&out, device.channels);
    int rc = swr_alloc_set_opts2(&swr_, &out, int16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT, device.rate, &in,
                                 AV_SAMPLE_FMT_FLT, AUDIO_RATE, 0, nullptr);
    if (rc >= 0) rc = swr_init(swr_);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (rc < 0) {
        swr_free(&swr_);
        return rc == 0 ? -1 : rc;
    }
    return 0;
}

int AudioConverter::inputFor(long outFrames) const {
    if (outFrames <= 0) return 0;
    if (!swr_) return static_cast<int>(outFrames);
    // Example: 480 device frames at 44100 Hz want 480*48000/44100 = 522 canonical frames. Frames
    // already held in the resampler are subtracted, which keeps its backlog small.
    const long want = static_cast<long>(static_cast<int64_t>(outFrames) * AUDIO_RATE / rate_);
    const long held = heldFrames();
    return want > held ? static_cast<int>(want - held) : 0;
}

long AudioConverter::convert(const float* in, int n, uint8_t* out, long outFrames) {
    if (n <= 0 || outFrames <= 0) return 0;
    if (!swr_) {
        const long m = n < outFrames ? n : outFrames;
        std::memcpy(out, in, static_cast<size_t>(m) * static_cast<size_t>(frameBytes_));
        return m;
    }
    const uint8_t* src = reinterpret_cast<const uint8_t*>(in);
    const int got = swr_convert(swr_, &out, static_cast<int>(outFrames), &src, n);
    return got > 0 ? got : 0;
}

long AudioConverter::heldFrames() const { return swr_ ? static_cast<long>(swr_get_delay(swr_, AUDIO_RATE)) : 0; }
