// The NV12 conversion at the sizes where libswscale writes past short lines:
// every input format a decoder can hand over, widths 2-17 and a few aligned
// ones, heights 2-32, into a destination that ends at a guard page (libswscale
// is not instrumented, so ASan alone would not see its writes).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "core/connection/stream_nv12.h"
#include "tests/support/decoder_formats.h"
#include "tests/support/guarded_buffer.h"

namespace {

struct SourceFrame {
    AVFrame* f = av_frame_alloc();
    ~SourceFrame() { av_frame_free(&f); }
};

// A black picture as a decoder would allocate it.
bool makeBlackFrame(SourceFrame& src, AVPixelFormat format, int width, int height) {
    src.f->format = format;
    src.f->width = width;
    src.f->height = height;
    if (av_frame_get_buffer(src.f, 0) < 0) return false;
    ptrdiff_t lines[4] = {src.f->linesize[0], src.f->linesize[1], src.f->linesize[2], src.f->linesize[3]};
    AVColorRange range = conversionKeyOf(src.f).range == 1 ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    return av_image_fill_black(src.f->data, lines, format, range, width, height) >= 0;
}

// Converts one black picture; returns an empty string or what went wrong.
std::string convertOne(AVPixelFormat format, int width, int height) {
    SourceFrame src;
    if (!makeBlackFrame(src, format, width, height)) return "no source frame";
    ConversionKey key = conversionKeyOf(src.f);
    Nv12Converter converter;
    if (!converter.prepare(key)) return "no converter";
    std::size_t bytes = nv12Bytes(key);
    GuardedBuffer out(bytes + NV12_TAIL_PADDING);
    if (!out.data()) return "no guarded buffer";
    std::memset(out.data(), 0xAA, bytes);
    if (!converter.convert(src.f, out.data())) return "conversion failed";
    std::size_t luma = static_cast<std::size_t>(key.width) * static_cast<std::size_t>(key.height);
    for (std::size_t i = 0; i < bytes; ++i) {
        int v = out.data()[i];
        int want = i < luma ? 16 : 128;
        if (v < want - 2 || v > want + 2)
            return "byte " + std::to_string(i) + " is " + std::to_string(v) + ", not " + std::to_string(want);
    }
    return {};
}

TEST(StreamNv12Test, EveryDecoderFormatAtTinyAndAlignedSizesStaysInsideItsBuffer) {
    std::vector<int> widths;
    for (int w = 2; w <= 17; ++w) widths.push_back(w);
    widths.insert(widths.end(), {64, 66, 128, 130});
    int converted = 0;
    for (AVPixelFormat format : DECODER_FORMATS) {
        const char* name = av_get_pix_fmt_name(format);
        ASSERT_TRUE(sws_isSupportedInput(format)) << name;
        for (int w : widths) {
            for (int h = 2; h <= 32; ++h) {
                std::string fault = convertOne(format, w, h);
                EXPECT_EQ(fault, "") << name << " " << w << "x" << h;
                converted += fault.empty();
            }
        }
    }
    EXPECT_GT(converted, 0);
}

TEST(StreamNv12Test, KeyFollowsSizeFormatAndRangeAndDropsOddEdges) {
    SourceFrame src;
    ASSERT_TRUE(makeBlackFrame(src, AV_PIX_FMT_YUVJ420P, 7, 25));
    ConversionKey key = conversionKeyOf(src.f);
    EXPECT_EQ(key.width, 6);
    EXPECT_EQ(key.height, 24);
    EXPECT_EQ(key.range, 1);
    EXPECT_EQ(nv12Bytes(key), 6u * 24u * 3u / 2u);
    Nv12Converter converter;
    ConversionKey tooSmall = key;
    tooSmall.width = 1;
    EXPECT_FALSE(converter.prepare(tooSmall));
    EXPECT_TRUE(converter.prepare(key));
}

}  // namespace
