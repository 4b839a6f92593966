// libFuzzer target: the NV12 conversion of decoded pictures, fed random
// sizes, formats, ranges, colour spaces and picture bytes. The destination
// ends at a guard page, so a write past it (from libswscale, which is not
// instrumented) crashes the run.
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "core/connection/stream_nv12.h"
#include "tests/support/decoder_formats.h"
#include "tests/support/guarded_buffer.h"

namespace {
constexpr int MAX_SIDE = 160;

struct Frame {
    AVFrame* f = av_frame_alloc();
    ~Frame() { av_frame_free(&f); }
};

// Fills every plane of the picture with the input bytes, over and over.
void fillPlanes(AVFrame* f, const uint8_t* bytes, std::size_t size) {
    std::size_t at = 0;
    for (int p = 0; p < AV_NUM_DATA_POINTERS && f->buf[p]; ++p) {
        uint8_t* dst = f->buf[p]->data;
        for (std::size_t i = 0; i < f->buf[p]->size; ++i) {
            dst[i] = size ? bytes[at] : 0;
            at = size ? (at + 1) % size : 0;
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    av_log_set_level(AV_LOG_QUIET);
    constexpr std::size_t formats = sizeof DECODER_FORMATS / sizeof DECODER_FORMATS[0];
    Frame src;
    src.f->format = DECODER_FORMATS[data[0] % formats];
    src.f->width = 1 + data[1] % MAX_SIDE;
    src.f->height = 1 + data[2] % MAX_SIDE;
    src.f->color_range = (data[3] & 1) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    src.f->colorspace = static_cast<AVColorSpace>(data[4] % AVCOL_SPC_NB);
    if (av_frame_get_buffer(src.f, 0) < 0) return 0;
    fillPlanes(src.f, data + 5, size - 5);

    ConversionKey key = conversionKeyOf(src.f);
    Nv12Converter converter;
    if (!converter.prepare(key)) return 0;
    GuardedBuffer out(nv12Bytes(key) + NV12_TAIL_PADDING);
    if (!out.data()) return 0;
    (void)converter.convert(src.f, out.data());
    return 0;
}
