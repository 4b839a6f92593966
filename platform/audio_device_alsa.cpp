// The default output on ALSA: the "default" PCM, non-blocking, first opened
// without ALSA's automatic conversions to learn the device's own format.
#include "platform/audio_device.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <vector>

namespace {
// These are requested values only. configure reports the rate, channels, buffer and period the
// device settles on.
constexpr int WANT_RATE = 48000;
constexpr unsigned WANT_CHANNELS = 2;
constexpr unsigned WANT_BUFFER_US = 30000;
constexpr unsigned WANT_PERIOD_US = 10000;

// alsa-lib prints its own complaints to standard error; ours go to the log.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The handler is installed once per process, by whichever device opens first, and stays in place
// afterwards.
void silenceAlsaOnce() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(quietAlsa); });
}

std::string failure(const char* what, int rc) { return std::string(what) + " failed: " + snd_strerror(rc); }

// The first format the device lists, for the log when it takes neither of ours.
int firstFormat(snd_pcm_hw_params_t* hw) {
    snd_pcm_format_mask_t* mask = nullptr;
    snd_pcm_format_mask_alloca(&mask);
    snd_pcm_hw_params_get_format_mask(hw, mask);
    // Tests the format numbers in ascending order and returns the lowest one the mask holds, or
    // SND_PCM_FORMAT_UNKNOWN when the mask holds none.
    for (int f = 0; f <= SND_PCM_FORMAT_LAST; ++f)
        if (snd_pcm_format_mask_test(mask, static_cast<snd_pcm_format_t>(f))) return f;
    return SND_PCM_FORMAT_UNKNOWN;
}

class AlsaDevice final : public AudioDevice {
public:
    ~AlsaDevice() override { close(); }

    // Any earlier PCM is closed first, so open also serves to reopen. The first open disables
    // ALSA's resampling, channel and format conversion, so the format tests see only what the
    // device takes itself. When it takes neither float nor 16-bit, the PCM is reopened with format
    // conversion allowed and float is written, while tag keeps the device's lowest listed format.
    bool open(AudioDeviceFormat& format, std::string& error) override {
        silenceAlsaOnce();
        close();
        constexpr int exact = SND_PCM_NO_AUTO_RESAMPLE | SND_PCM_NO_AUTO_CHANNELS | SND_PCM_NO_AUTO_FORMAT;
        int rc = snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK | exact);
        if (rc < 0) {
            pcm_ = nullptr;
            error = failure("snd_pcm_open(default)", rc);
            return false;
        }
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        if ((rc = snd_pcm_hw_params_any(pcm_, hw)) < 0) return fail(failure("snd_pcm_hw_params_any", rc), error);
        const bool takesFloat = snd_pcm_hw_params_test_format(pcm_, hw, SND_PCM_FORMAT_FLOAT_LE) == 0;
        const bool takesInt16 = snd_pcm_hw_params_test_format(pcm_, hw, SND_PCM_FORMAT_S16_LE) == 0;
        const SampleFormatChoice choice = chooseSampleFormat(takesFloat, takesInt16);
        // format is reset before any field is filled, so nothing of an earlier open survives.
        format = AudioDeviceFormat{};
        format.sample = choice == SampleFormatChoice::Int16 ? AudioSampleFormat::Int16 : AudioSampleFormat::Float32;
        format.tag = choice == SampleFormatChoice::Int16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_FLOAT_LE;
        if (choice == SampleFormatChoice::ConvertFromFloat) {
            format.converted = true;
            format.tag = firstFormat(hw);
            snd_pcm_close(pcm_);
            pcm_ = nullptr;
            rc = snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK,
                              SND_PCM_NONBLOCK | SND_PCM_NO_AUTO_RESAMPLE | SND_PCM_NO_AUTO_CHANNELS);
            if (rc < 0) {
                pcm_ = nullptr;
                error = failure("snd_pcm_open(default) with conversion", rc);
                return false;
            }
            if ((rc = snd_pcm_hw_params_any(pcm_, hw)) < 0) return fail(failure("snd_pcm_hw_params_any", rc), error);
        }
        const snd_pcm_format_t written =
            format.sample == AudioSampleFormat::Int16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_FLOAT_LE;
        return configure(hw, written, format, error);
    }

    // After an error the device is recovered once and asked again; -EAGAIN on the second ask
    // counts as no room. The answer is capped at buffer_.
    long writable() override {
        if (!pcm_) return -1;
        snd_pcm_sframes_t n = snd_pcm_avail_update(pcm_);
        if (n < 0) {
            if (!recover(static_cast<int>(n))) return -1;
            n = snd_pcm_avail_update(pcm_);
            if (n < 0) return n == -EAGAIN ? 0 : -1;
        }
        return n > buffer_ ? buffer_ : static_cast<long>(n);
    }

    // A recovered error reports 0 frames taken, so the caller writes the same data again. The
    // answer is -1 only when recovery fails.
    long write(const void* data, long frames) override {
        if (!pcm_) return -1;
        if (frames <= 0) return 0;
        snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(frames));
        if (n >= 0) return static_cast<long>(n);
        return recover(static_cast<int>(n)) ? 0 : -1;
    }

    // A negative timeout becomes 0, which means no wait. The answer depends only on whether the
    // device is disconnected, so a timeout with no room still gives true.
    bool waitWritable(int timeoutMs) override {
        if (!pcm_) return false;
        const int count = snd_pcm_poll_descriptors_count(pcm_);
        if (count <= 0) return !gone();
        fds_.resize(static_cast<size_t>(count));
        if (snd_pcm_poll_descriptors(pcm_, fds_.data(), static_cast<unsigned>(count)) < 0) return !gone();
        if (::poll(fds_.data(), static_cast<nfds_t>(count), timeoutMs < 0 ? 0 : timeoutMs) > 0) {
            unsigned short revents = 0;
            snd_pcm_poll_descriptors_revents(pcm_, fds_.data(), static_cast<unsigned>(count), &revents);
        }
        return !gone();
    }

    unsigned long restarts() const override { return restarts_; }

    // Pending frames are dropped rather than drained, so closing does not wait for playback. A
    // second call does nothing.
    void close() override {
        if (!pcm_) return;
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }

private:
    // Closing here leaves pcm_ null after a failed open, so the other methods report the device
    // gone.
    bool fail(const std::string& text, std::string& error) {
        error = text;
        close();
        return false;
    }

    // Access, format, channels and rate must succeed; failures of the buffer and period times are
    // ignored, so whatever sizes the device chooses are accepted. The software parameters wake a
    // writer once a period is free and start playback only when the buffer is full; their failures
    // are ignored too.
    bool configure(snd_pcm_hw_params_t* hw, snd_pcm_format_t written, AudioDeviceFormat& format, std::string& error) {
        int rc = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
        if (rc < 0) return fail(failure("set_access", rc), error);
        if ((rc = snd_pcm_hw_params_set_format(pcm_, hw, written)) < 0) return fail(failure("set_format", rc), error);
        unsigned channels = WANT_CHANNELS;
        if ((rc = snd_pcm_hw_params_set_channels_near(pcm_, hw, &channels)) < 0)
            return fail(failure("set_channels", rc), error);
        unsigned rate = WANT_RATE;
        if ((rc = snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr)) < 0)
            return fail(failure("set_rate", rc), error);
        unsigned bufferUs = WANT_BUFFER_US, periodUs = WANT_PERIOD_US;
        snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &bufferUs, nullptr);
        snd_pcm_hw_params_set_period_time_near(pcm_, hw, &periodUs, nullptr);
        if ((rc = snd_pcm_hw_params(pcm_, hw)) < 0) return fail(failure("snd_pcm_hw_params", rc), error);
        snd_pcm_uframes_t buffer = 0, period = 0;
        snd_pcm_hw_params_get_buffer_size(hw, &buffer);
        snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
        if (buffer == 0 || channels == 0 || rate == 0) return fail("device reports an empty configuration", error);
        // Example: a buffer of 1440 frames (30 ms at 48 kHz) with a reported period of 0 or 2000
        // gets a period of 1440.
        if (period == 0 || period > buffer) period = buffer;

        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        if (snd_pcm_sw_params_current(pcm_, sw) == 0) {
            snd_pcm_sw_params_set_avail_min(pcm_, sw, period);
            snd_pcm_sw_params_set_start_threshold(pcm_, sw, buffer);
            snd_pcm_sw_params(pcm_, sw);
        }
        if ((rc = snd_pcm_prepare(pcm_)) < 0) return fail(failure("snd_pcm_prepare", rc), error);
        // buffer_ and restarts_ are set only after prepare succeeds, so restarts counts from this
        // open.
        buffer_ = static_cast<long>(buffer);
        restarts_ = 0;
        format.rate = static_cast<int>(rate);
        format.channels = static_cast<int>(channels);
        format.bufferFrames = static_cast<long>(buffer);
        format.periodFrames = static_cast<long>(period);
        return true;
    }

    // Restarts after an underrun or a suspend; false when the device is gone.
    bool recover(int rc) {
        // -EAGAIN is no error: the non-blocking PCM had no room. -ESTRPIPE is a suspend. -EPIPE
        // and -EINTR go through snd_pcm_recover, quietly. Any other code counts as the device
        // gone.
        if (rc == -EAGAIN) return true;
        if (rc == -ESTRPIPE) {
            // Resumed at most once here: alsa-lib's own recovery sleeps until the device resumes.
            if (snd_pcm_resume(pcm_) == 0 || snd_pcm_prepare(pcm_) == 0) {
                ++restarts_;
                return true;
            }
            return false;
        }
        if (rc == -EPIPE || rc == -EINTR) {
            if (snd_pcm_recover(pcm_, rc, 1) < 0) return false;
            ++restarts_;
            return true;
        }
        return false;
    }

    bool gone() const {
        const snd_pcm_state_t s = snd_pcm_state(pcm_);
        // Only the disconnected state counts as gone; an underrun or a suspend does not.
        return s == SND_PCM_STATE_DISCONNECTED;
    }

    // A null pcm_ means closed. fds_ is kept between waits so each poll reuses its storage.
    snd_pcm_t* pcm_ = nullptr;
    long buffer_ = 0;
    unsigned long restarts_ = 0;
    std::vector<pollfd> fds_;
};
}  // namespace

// The device comes back closed. writable, write and waitWritable return -1 or false until open
// succeeds.
std::unique_ptr<AudioDevice> makeDefaultAudioDevice() { return std::make_unique<AlsaDevice>(); }
