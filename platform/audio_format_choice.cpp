/*
 * Prefers Float32, then Int16, and falls back to ConvertFromFloat when neither is accepted.
 */
#include "platform/audio_device.h"

SampleFormatChoice chooseSampleFormat(bool takesFloat, bool takesInt16) {
    if (takesFloat) return SampleFormatChoice::Float32;
    if (takesInt16) return SampleFormatChoice::Int16;
    return SampleFormatChoice::ConvertFromFloat;
}
