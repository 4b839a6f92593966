/*
 * AudioOutput keeps one ring per camera behind audioMutex_, and a render thread driven through
 * signalMutex_ and the clock. push fills only the audible camera's ring and flags the first data.
 * The render thread waits for that flag, then loops: it opens a device from the factory and hands
 * it to playOnDevice, which pulls frames through Source. stop sets the flag, interrupts the clock
 * and waits for threadEnded_.
 */
#include "gui/audio/audio_output.h"

#include <algorithm>

#include "gui/audio/audio_log.h"

namespace {
const char* sampleName(const AudioDeviceFormat& f) { return f.sample == AudioSampleFormat::Int16 ? "pcm16" : "float"; }
}  // namespace

// The rings and the stop signal as the render loop sees them.
class AudioOutput::Source final : public AudioSource {
public:
    explicit Source(AudioOutput& out) : out_(out) {}
    int take(float* dst, int maxFrames) override { return out_.takeAudible(dst, maxFrames); }
    bool stopping() override {
        MutexLock lock(out_.signalMutex_);
        return out_.stopRequested_;
    }

private:
    AudioOutput& out_;
};

AudioOutput::AudioOutput(AudioDeviceFactory factory, AudioBackoff backoff, std::shared_ptr<AudioClock> clock)
    : factory_(std::move(factory)), backoff_(backoff), clock_(clock ? std::move(clock) : makeSteadyAudioClock()) {}

AudioOutput::~AudioOutput() { stop(); }

void AudioOutput::start() {
    bool expected = false;
    // compare_exchange lets a single caller through even when two race. running_ is put back to
    // false if the thread cannot start.
    if (!running_.compare_exchange_strong(expected, true)) return;
    {
        MutexLock lock(signalMutex_);
        stopRequested_ = false;
        dataArrived_ = false;
        threadEnded_ = false;
    }
    // Clears an interrupt left by an earlier stop; without this, every sleep of the new thread
    // would end at once.
    clock_->resume();
    if (!thread_.start([this] { renderThread(); })) {
        audioLog("[audio] render thread could not be started");
        running_ = false;
    }
}

bool AudioOutput::stop(std::chrono::milliseconds wait) {
    if (!running_.load()) return true;
    bool ended;
    {
        UniqueLock lock(signalMutex_);
        stopRequested_ = true;
        clock_->interrupt();  // wherever the render thread sleeps, it wakes and sees the stop
        signal_.notify_all();
        ended = signal_.wait_for(lock.native(), wait, [this]() REQUIRES(signalMutex_) { return threadEnded_; });
    }
    if (ended)
        thread_.join();
    else
        thread_ = ThreadHandle();  // left behind: it ends on its own
    running_ = false;
    return ended;
}

void AudioOutput::push(uint32_t camera, const float* frames, int count) {
    if (!frames || camera >= MAX_CAMERAS || !running_.load()) return;
    {
        MutexLock lock(audioMutex_);
        // The check happens under audioMutex_, which setAudible also holds while clearing. A block
        // for the old camera therefore either lands before that clear or is refused.
        if (camera != audible_.load()) return;
        rings_[camera].push(frames, count);
    }
    MutexLock lock(signalMutex_);
    // Only the first push after start signals; the render thread waits on this flag before it
    // opens any device.
    if (!dataArrived_) {
        dataArrived_ = true;
        signal_.notify_all();
    }
}

void AudioOutput::setAudible(uint32_t camera) {
    const uint32_t old = audible_.exchange(camera);
    // Setting the same camera again keeps its ring. A real switch clears both rings, so the new
    // camera waits for AUDIO_RESUME_FRAMES of fresh audio.
    if (old == camera) return;
    MutexLock lock(audioMutex_);
    if (old < MAX_CAMERAS) rings_[old].clear();
    if (camera < MAX_CAMERAS) rings_[camera].clear();
}

uint64_t AudioOutput::buffered(uint32_t camera) {
    if (camera >= MAX_CAMERAS) return 0;
    MutexLock lock(audioMutex_);
    return rings_[camera].count;
}

int AudioOutput::takeAudible(float* dst, int maxFrames) {
    const uint32_t camera = audible_.load();
    // Any out-of-range value, AUDIO_NO_CAMERA included, yields no frames.
    if (camera >= MAX_CAMERAS) return 0;
    MutexLock lock(audioMutex_);
    return rings_[camera].play(dst, maxFrames);
}

bool AudioOutput::sleepUnlessStopped(std::chrono::microseconds time) { return clock_->sleepFor(time); }

bool AudioOutput::waitForDataOrStop() {
    UniqueLock lock(signalMutex_);
    // Woken by the first push; the bounded wait keeps a lost wake-up harmless.
    while (!stopRequested_ && !dataArrived_) signal_.wait_for(lock.native(), AUDIO_MAX_WAIT * 10);
    return !stopRequested_;
}

void AudioOutput::renderThread() {
    // The device is opened only once audio for the audible camera has arrived.
    if (waitForDataOrStop()) playUntilStopped();
    MutexLock lock(signalMutex_);
    threadEnded_ = true;
    signal_.notify_all();
}

void AudioOutput::playUntilStopped() {
    Source source(*this);
    // Failures and losses sleep with a back-off that doubles up to backoff_.longest. With the
    // default AudioBackoff that is 250, 500, 1000 ms and so on, up to 8000 ms.
    std::chrono::milliseconds backoff = backoff_.first;
    bool outage = false;  // one line per outage, however many attempts it takes
    AudioDeviceFormat logged;
    while (!source.stopping()) {
        std::unique_ptr<AudioDevice> device = factory_ ? factory_() : nullptr;
        AudioDeviceFormat format;
        std::string error = "no audio device";
        if (!device || !device->open(format, error)) {
            if (!outage) audioLog("[audio] %s; trying again in the background", error.c_str());
            outage = true;
            if (!sleepUnlessStopped(backoff)) return;
            backoff = std::min(backoff * 2, backoff_.longest);
            continue;
        }
        // Format lines are logged only when the format differs from the last one logged, so
        // reopening the same device stays quiet.
        if (format.rate != logged.rate || format.channels != logged.channels || format.sample != logged.sample ||
            format.tag != logged.tag) {
            audioLog("[audio] mix format: %d Hz %d ch %s tag=%d", format.rate, format.channels, sampleName(format),
                     format.tag);
            audioLog("[audio] device buffer %ld frames, period %ld frames", format.bufferFrames, format.periodFrames);
            if (format.converted) audioLog("[audio] device takes neither float nor 16-bit: ALSA converts from float");
            logged = format;
        }
        const uint64_t before = stats_.framesWritten.load();
        const PlayEnd end = playOnDevice(*device, format, source, *clock_, stats_);
        device->close();
        if (end == PlayEnd::Stopped) return;
        if (end == PlayEnd::ConverterFailed) {
            // After a converter failure the device is not reopened; the thread sleeps in 200 ms
            // steps until a stop interrupts the clock.
            while (sleepUnlessStopped(AUDIO_MAX_WAIT * 10)) {
            }
            return;
        }
        // A device that played a while ends the outage; one lost at once continues it.
        if (stats_.framesWritten.load() - before >= static_cast<uint64_t>(format.bufferFrames)) {
            outage = false;
            backoff = backoff_.first;
        }
        if (!outage) audioLog("[audio] device lost; opening it again with back-off");
        outage = true;
        if (!sleepUnlessStopped(backoff)) return;
        backoff = std::min(backoff * 2, backoff_.longest);
    }
}
