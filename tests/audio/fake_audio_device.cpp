/*
 * Each FakeDevice made by FakeDeviceLog::make writes into the shared log, whose mutex guards the
 * byte lists, open times and failure counters. open first uses up the plan's scripted failures:
 * failOpens first, then failOpensAfterLoss once a loss is recorded. After that it hands over the
 * plan's format and starts a fresh byte list. writable works out free room as frames written less
 * frames the clock says were played, write copies at most that much, and waitWritable sleeps on
 * the test's clock. firstChannel turns recorded bytes back into floats.
 */
#include "tests/audio/fake_audio_device.h"

#include <algorithm>
#include <cstring>

class FakeDevice final : public AudioDevice {
public:
    FakeDevice(FakeDeviceLog& log) : log_(log) {}

    bool open(AudioDeviceFormat& format, std::string& error) override {
        std::lock_guard<std::mutex> lock(log_.mu_);
        log_.attempts_.push_back(log_.clock_->now());
        const FakeDevicePlan& plan = log_.plan_;
        // Plain failures come first: an attempt counts against failOpens before the after-loss
        // budget is looked at.
        if (log_.failedOpens_ < plan.failOpens) {
            ++log_.failedOpens_;
            error = "fake open failed";
            return false;
        }
        if (log_.lost_ && log_.failedAfterLoss_ < plan.failOpensAfterLoss) {
            ++log_.failedAfterLoss_;
            error = "fake open failed after loss";
            return false;
        }
        format = plan.format;
        // index_ is this device's slot in written_, so the first successful open gets 0, the only
        // device gone() can lose.
        index_ = static_cast<int>(log_.written_.size());
        log_.written_.emplace_back();
        start_ = log_.clock_->now();
        return true;
    }

    long writable() override {
        if (gone()) return -1;
        if (log_.plan_.stuck) return 0;
        // With bufferFrames 1440, 1000 written and 600 played leaves 400 queued and 1040 frames of
        // room; the clamp keeps the result within 0..1440.
        const long queued = written_ - played();
        return std::clamp(log_.plan_.format.bufferFrames - queued, 0L, log_.plan_.format.bufferFrames);
    }

    long write(const void* data, long frames) override {
        if (gone()) return -1;
        const long n = std::min(frames, writable());
        const AudioDeviceFormat& f = log_.plan_.format;
        const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(f.channels) *
                             (f.sample == AudioSampleFormat::Int16 ? 2u : 4u);
        std::lock_guard<std::mutex> lock(log_.mu_);
        const auto* p = static_cast<const uint8_t*>(data);
        log_.written_[static_cast<size_t>(index_)].insert(log_.written_[static_cast<size_t>(index_)].end(), p, p + bytes);
        written_ += n;
        return n;
    }

    bool waitWritable(int timeoutMs) override {
        if (gone()) return false;
        // Unless stuck, a wait lasts at most 2 ms of the clock, so the writer rechecks room often;
        // a stuck device sleeps the whole requested timeout.
        if (!log_.plan_.stuck) timeoutMs = std::min(timeoutMs, 2);
        log_.clock_->sleepFor(std::chrono::milliseconds(timeoutMs));
        return !gone();
    }

    unsigned long restarts() const override { return 0; }
    void close() override {}

private:
    // Frames the card has played by the clock (it never plays what it was not given).
    long played() {
        const auto us = (log_.clock_->now() - start_).count();
        // For example, 20 ms since open at 48000 Hz gives 960 frames by the clock.
        const long byClock = static_cast<long>(us * log_.plan_.format.rate / 1000000);
        // If the clock counts more than was written, the base moves up so played equals written,
        // and time spent dry is never credited later: byClock 960 with 480 written moves the base
        // from 0 to 480.
        if (byClock - consumedBase_ > written_) consumedBase_ = byClock - written_;  // ran dry: no credit
        return byClock - consumedBase_;
    }

    bool gone() {
        const long lose = log_.plan_.loseAfterFrames;
        // Only the first device can be lost, and only once it has taken loseAfterFrames; a
        // negative value means never.
        if (index_ != 0 || lose < 0 || written_ < lose) return false;
        std::lock_guard<std::mutex> lock(log_.mu_);
        log_.lost_ = true;
        return true;
    }

    FakeDeviceLog& log_;
    int index_ = -1;
    std::chrono::microseconds start_{0};
    long written_ = 0;
    long consumedBase_ = 0;
};

std::unique_ptr<AudioDevice> FakeDeviceLog::make() { return std::make_unique<FakeDevice>(*this); }

std::vector<uint8_t> FakeDeviceLog::bytes(int device) {
    std::lock_guard<std::mutex> lock(mu_);
    if (device >= 0) return device < static_cast<int>(written_.size()) ? written_[static_cast<size_t>(device)]
                                                                       : std::vector<uint8_t>{};
    std::vector<uint8_t> all;
    for (const auto& w : written_) all.insert(all.end(), w.begin(), w.end());
    return all;
}

std::vector<std::chrono::microseconds> FakeDeviceLog::openAttempts() {
    std::lock_guard<std::mutex> lock(mu_);
    return attempts_;
}

int FakeDeviceLog::devicesOpened() {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int>(written_.size());
}

std::vector<float> firstChannel(const std::vector<uint8_t>& bytes, const AudioDeviceFormat& format) {
    const bool int16 = format.sample == AudioSampleFormat::Int16;
    const size_t sampleBytes = int16 ? 2 : 4;
    const size_t frameBytes = sampleBytes * static_cast<size_t>(format.channels);
    std::vector<float> out;
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        if (int16) {
            int16_t v;
            std::memcpy(&v, &bytes[at], 2);
            out.push_back(static_cast<float>(v) / 32768.0f);
        } else {
            float v;
            std::memcpy(&v, &bytes[at], 4);
            out.push_back(v);
        }
    }
    return out;
}
