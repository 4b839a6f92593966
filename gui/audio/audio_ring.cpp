/*
 * A ring of interleaved stereo frames, tracked by read_pos and count. push writes at
 * read_pos+count modulo the ring and drops the oldest frames when full. take copies out in at most
 * two pieces around the wrap. play gates take with the flowing flag.
 */
#include "gui/audio/audio_ring.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint64_t RING = AUDIO_RING_FRAMES;

void copyFrames(float* dst, const float* src, uint64_t frames) {
    std::memcpy(dst, src, static_cast<size_t>(frames) * AUDIO_CHANNELS * sizeof(float));
}
}  // namespace

void AudioRing::push(const float* frames, int n) {
    if (!frames || n <= 0) return;
    if (samples.empty()) samples.assign(RING * AUDIO_CHANNELS, 0.0f);
    uint64_t len = static_cast<uint64_t>(n);
    if (len > RING) {
        clear();
        frames += (len - RING) * AUDIO_CHANNELS;
        len = RING;
    }
    if (count + len > RING) {
        // Example: 11000 frames held from read_pos 0, then a push of 3000. read_pos becomes
        // (14000-12000)%12000 = 2000 and count becomes 9000, dropping the 2000 oldest frames.
        read_pos = (count + len + read_pos - RING) % RING;
        count = RING - len;
    }
    const uint64_t at = (read_pos + count) % RING;
    const uint64_t first = std::min(len, RING - at);
    copyFrames(samples.data() + at * AUDIO_CHANNELS, frames, first);
    if (len > first) copyFrames(samples.data(), frames + first * AUDIO_CHANNELS, len - first);
    count += len;
}

int AudioRing::take(float* dst, int max) {
    if (max <= 0 || count == 0 || samples.empty()) return 0;
    const uint64_t m = std::min<uint64_t>(static_cast<uint64_t>(max), count);
    const uint64_t first = std::min(m, RING - read_pos);
    copyFrames(dst, samples.data() + read_pos * AUDIO_CHANNELS, first);
    if (m > first) copyFrames(dst + first * AUDIO_CHANNELS, samples.data(), m - first);
    read_pos = (read_pos + m) % RING;
    count -= m;
    return static_cast<int>(m);
}

int AudioRing::play(float* dst, int max) {
    if (!flowing && count < static_cast<uint64_t>(AUDIO_RESUME_FRAMES)) return 0;
    const int m = take(dst, max);
    // A short take marks the ring dry, so the next play waits for AUDIO_RESUME_FRAMES again.
    flowing = m >= max;
    return m;
}
