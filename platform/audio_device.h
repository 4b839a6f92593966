#pragma once
// The default audio output device, behind one small interface: opened in the
// device's own sample format, written without blocking, waited on with a
// bounded poll, restarted in place after running dry. The audio output drives
// it only through this interface, so a fake device can stand in for it.

#include <memory>
#include <string>

enum class AudioSampleFormat { Float32, Int16 };

// What the device took when it was opened (its "mix format").
struct AudioDeviceFormat {
    int rate = 0;
    int channels = 0;
    AudioSampleFormat sample = AudioSampleFormat::Float32;
    // The device's own format was neither float nor 16-bit: the OS layer
    // converts from float, and tag names the device's own format.
    bool converted = false;
    int tag = 0;  // the OS layer's number of the device's own sample format
    long bufferFrames = 0;
    long periodFrames = 0;
};

// The sample format written to a device that offers these formats of its own:
// float when it takes float, else 16-bit, else float through the OS layer's
// conversion (16-bit samples are never written into a wider format).
enum class SampleFormatChoice { Float32, Int16, ConvertFromFloat };
SampleFormatChoice chooseSampleFormat(bool takesFloat, bool takesInt16);

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Opens the default output near 48 kHz stereo with a buffer near 30 ms.
    // False with a short text for the log when it cannot.
    virtual bool open(AudioDeviceFormat& format, std::string& error) = 0;
    // Frames the device takes now (at most its buffer); -1 when it is gone.
    virtual long writable() = 0;
    // Writes up to frames interleaved frames; the frames taken, -1 when gone.
    virtual long write(const void* data, long frames) = 0;
    // Waits at most timeoutMs for room; false when the device is gone.
    virtual bool waitWritable(int timeoutMs) = 0;
    // How often the device ran dry and was restarted since it was opened.
    virtual unsigned long restarts() const = 0;
    virtual void close() = 0;
};

// The system's default output (ALSA's "default" PCM here).
std::unique_ptr<AudioDevice> makeDefaultAudioDevice();
