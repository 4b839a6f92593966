// The audio path of an attempt: decode and resample to 48 kHz stereo float.
#include "boundary/bridge.h"
#include "core/connection/stream_attempt.h"
#include "core/connection/stream_engine.h"
#include "core/core_log.h"

namespace {
// Resamples one decoded frame into the attempt's reusable float buffer and hands the converted
// samples to the GUI; a frame that yields no samples is dropped.
void pushFrame(StreamAttempt& a, const AVFrame* f) {
    StreamState* s = a.s;
    int n = swr_get_out_samples(a.resampler, f->nb_samples);
    if (n <= 0) return;
    // n counts samples per channel, so the interleaved stereo buffer needs n times the channel
    // count floats; the buffer only grows, never shrinks.
    std::size_t need = static_cast<std::size_t>(n) * AUDIO_OUT_CHANNELS;
    if (a.audioBuffer.size() < need) a.audioBuffer.resize(need);
    uint8_t* out = reinterpret_cast<uint8_t*>(a.audioBuffer.data());
    int c = swr_convert(a.resampler, &out, n, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (c <= 0) return;
    if (s->audio_frames.fetch_add(1) == 0) coreLog("[stream] first audio frame: %d samples", c);
    gui_audio_push(s->camera, a.audioBuffer.data(), c);
}
}  // namespace

void handleAudioPacket(StreamAttempt& a, const AVPacket* packet) {
    StreamState* s = a.s;
    int rc = avcodec_send_packet(a.audio, packet);
    if (rc < 0) {
        // Only the first failure of the state is logged; the packet is dropped and reading goes
        // on.
        if (s->audio_send_errors.fetch_add(1) == 0) coreLog("[stream] audio send_packet error: %d", rc);
        return;
    }
    while (avcodec_receive_frame(a.audio, a.audioFrame) >= 0) {
        pushFrame(a, a.audioFrame);
        av_frame_unref(a.audioFrame);
    }
}
