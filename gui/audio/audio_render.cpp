#include "gui/audio/audio_render.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gui/audio/audio_converter.h"
#include "gui/audio/audio_log.h"
#include "gui/audio/audio_ring.h"

namespace {
using std::chrono::microseconds;

// How far the writes may run ahead of the clock: the device's buffer. A real
// device's own room limits the writes first; an unpaced one is held to the clock.
class Pacer {
public:
    Pacer(AudioClock& clock, long rate, long lead) : clock_(clock), rate_(rate), lead_(lead) { restart(); }
    void restart() {
        start_ = clock_.now();
        written_ = 0;
    }
    long budget() {
        long b = elapsedFrames() + lead_ - written_;
        if (b > 2 * lead_) {  // the loop was held up: no burst to make up for it
            restart();
            b = lead_;
        }
        return b;
    }
    void wrote(long frames) { written_ += frames; }
    // Time until the budget reaches frames (at least 1 ms).
    microseconds until(long frames) {
        const long missing = frames - budget();
        return microseconds(std::max<long>(1000, missing * 1000000 / rate_));
    }

private:
    long elapsedFrames() const {
        const auto us = (clock_.now() - start_).count();
        return static_cast<long>(static_cast<int64_t>(us) * rate_ / 1000000);
    }
    AudioClock& clock_;
    long rate_;
    long lead_;
    microseconds start_{0};
    long written_ = 0;
};

void raiseMax(std::atomic<long>& max, long value) {
    long seen = max.load();
    while (value > seen && !max.compare_exchange_weak(seen, value)) {
    }
}

class Renderer {
public:
    Renderer(AudioDevice& d, const AudioDeviceFormat& f, AudioSource& s, AudioClock& c, AudioRenderStats& st)
        : device_(d), format_(f), source_(s), clock_(c), stats_(st), pacer_(c, f.rate, f.bufferFrames) {}

    PlayEnd run() {
        const int rc = converter_.init(format_);
        if (rc < 0) {
            audioLog("[audio] swr init failed rc=%d; audio disabled", rc);
            return PlayEnd::ConverterFailed;
        }
        if (!converter_.direct()) audioLog("[audio] resampling canonical -> mix format at render time");
        const long buffer = format_.bufferFrames;
        in_.resize(static_cast<size_t>(buffer * AUDIO_RATE / format_.rate + 64) * AUDIO_CHANNELS);
        out_.resize(static_cast<size_t>(buffer) * static_cast<size_t>(converter_.frameBytes()));
        const long chunk = std::max<long>(1, std::min(format_.periodFrames, buffer) / 2);
        unsigned long restarts = device_.restarts();
        while (!source_.stopping()) {
            const long room = device_.writable();
            if (room < 0) return PlayEnd::DeviceLost;
            if (device_.restarts() != restarts) {  // the device ran dry and started again
                restarts = device_.restarts();
                pacer_.restart();
            }
            const long budget = pacer_.budget();
            const long free = std::min(room, budget);
            if (free < chunk) {
                if (!wait(room <= budget, chunk)) return device_.writable() < 0 ? PlayEnd::DeviceLost : PlayEnd::Stopped;
                continue;
            }
            const long n = render(free);
            if (n == 0) {
                if (!clock_.sleepFor(pacer_.until(chunk))) return PlayEnd::Stopped;
                continue;
            }
            const long wrote = device_.write(out_.data(), n);
            if (wrote < 0) return PlayEnd::DeviceLost;
            if (wrote == 0 && !wait(true, chunk))  // it said it had room: no spinning on a full device
                return device_.writable() < 0 ? PlayEnd::DeviceLost : PlayEnd::Stopped;
            pacer_.wrote(wrote);
            stats_.framesWritten += static_cast<uint64_t>(wrote);
        }
        return PlayEnd::Stopped;
    }

private:
    // Waits for room in the device or for the clock; false on stop or loss.
    bool wait(bool deviceFull, long chunk) {
        if (deviceFull) {
            const long periodMs = format_.periodFrames * 1000 / format_.rate;
            const int ms = static_cast<int>(std::clamp<long>(periodMs, 1, AUDIO_MAX_WAIT.count()));
            return device_.waitWritable(ms) && !source_.stopping();
        }
        return clock_.sleepFor(std::min<microseconds>(pacer_.until(chunk), AUDIO_MAX_WAIT));
    }

    // Fills out_ with up to free device frames; returns how many to write.
    long render(long free) {
        const int need = converter_.inputFor(free);
        const int got = need > 0 ? source_.take(in_.data(), need) : 0;
        long made = got > 0 ? converter_.convert(in_.data(), got, out_.data(), free) : 0;
        raiseMax(stats_.maxHeldFrames, converter_.heldFrames());
        if (got < need) {
            // Nothing more to play: the device gets silence for the rest, and
            // the resampler keeps what it holds for when audio comes again.
            const size_t bytes = static_cast<size_t>(converter_.frameBytes());
            std::memset(out_.data() + static_cast<size_t>(made) * bytes, 0, static_cast<size_t>(free - made) * bytes);
            stats_.silentFrames += static_cast<uint64_t>(free - made);
            made = free;
        }
        return made;
    }

    AudioDevice& device_;
    AudioDeviceFormat format_;
    AudioSource& source_;
    AudioClock& clock_;
    AudioRenderStats& stats_;
    Pacer pacer_;
    AudioConverter converter_;
    std::vector<float> in_;
    std::vector<uint8_t> out_;
};
}  // namespace

PlayEnd playOnDevice(AudioDevice& device, const AudioDeviceFormat& format, AudioSource& source, AudioClock& clock,
                     AudioRenderStats& stats) {
    if (format.rate <= 0 || format.channels <= 0 || format.bufferFrames <= 0) return PlayEnd::DeviceLost;
    AudioDeviceFormat f = format;
    if (f.periodFrames <= 0 || f.periodFrames > f.bufferFrames) f.periodFrames = f.bufferFrames;
    return Renderer(device, f, source, clock, stats).run();
}
