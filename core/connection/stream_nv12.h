#pragma once
// Conversion of decoded pictures to the NV12 layout frames are handed to the
// GUI in (row pitch = width, luma then interleaved chroma), scaled to a
// smaller size when the key asks for one. libswscale may
// write whole SIMD blocks past the end of a line, so it only ever writes into
// lines of FFmpeg's own alignment with FFmpeg's tail padding: straight into
// the frame when its width is already aligned, else into an aligned picture
// that is then copied row by row.

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "foundation/core_error.h"

// Line alignment and tail padding every conversion destination gets.
constexpr int NV12_LINE_ALIGN = 64;
constexpr std::size_t NV12_TAIL_PADDING = 64;

// The conversion context is kept while these stay the same.
// width x height is the part of the source converted, outWidth x outHeight the
// picture made of it (both even).
struct ConversionKey {
    int width = 0, height = 0, format = -1, range = -1, colorspace = -1;
    int outWidth = 0, outHeight = 0;
    bool operator==(const ConversionKey&) const = default;
};

// NV12 needs even sizes: odd frames lose their last row or column. The
// output size is the source size.
ConversionKey conversionKeyOf(const AVFrame* f);

// Bytes of an NV12 picture of key's output size (without the tail padding).
std::size_t nv12Bytes(const ConversionKey& key);

// One stream's converter: the libswscale context and the aligned picture,
// both kept while the key stays the same.
class Nv12Converter {
public:
    Nv12Converter() = default;
    ~Nv12Converter();
    Nv12Converter(const Nv12Converter&) = delete;
    Nv12Converter& operator=(const Nv12Converter&) = delete;

    // Makes the converter ready for key; SwsInit when libswscale refuses it.
    Status prepare(const ConversionKey& key);

    // Converts f (at least key's source size) into out, which holds
    // nv12Bytes(key) + NV12_TAIL_PADDING bytes. prepare() must have succeeded.
    Status convert(const AVFrame* f, uint8_t* out);

private:
    SwsContext* context_ = nullptr;
    AVFrame* aligned_ = nullptr;  // the destination when the width is not aligned
    bool copyOnly_ = false;       // NV12 pictures (hardware transfers) are copied
    ConversionKey key_;
};
