// The size a frame is converted to for its cell, the per-camera wishes the GUI
// sets, and the conversion itself at a scaled-down size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "boundary/limits.h"
#include "core/connection/stream_nv12.h"
#include "core/connection/stream_scale.h"
#include "tests/support/decoder_formats.h"
#include "tests/support/guarded_buffer.h"

namespace {

struct SizeCase {
    FrameSize frame, cell, want;
};

TEST(StreamScaleTest, FrameFitsItsCellNeverLargerEvenAndInShapeWhenWorthIt) {
    const SizeCase cases[] = {
        {{1920, 1080}, {0, 0}, {1920, 1080}},     // no cell: full size
        {{1920, 1080}, {480, 0}, {1920, 1080}},   // half a size: full size
        {{1920, 1080}, {-5, 300}, {1920, 1080}},  // nonsense: full size
        {{1920, 1080}, {1920, 1080}, {1920, 1080}},
        {{1920, 1080}, {3840, 2160}, {1920, 1080}},  // never up
        {{640, 360}, {1000, 360}, {640, 360}},       // one side larger, the other equal
        {{1920, 1080}, {480, 270}, {480, 270}},
        {{1920, 1080}, {480, 250}, {444, 250}},    // height bounds: 250 * 16/9 = 444.4
        {{1920, 1080}, {481, 1000}, {480, 270}},   // width bounds, odd cell width
        {{1920, 1080}, {479, 269}, {476, 268}},    // odd cell: even sizes inside it
        {{640, 360}, {320, 2000}, {320, 180}},
        {{640, 360}, {2000, 181}, {320, 180}},
        {{640, 480}, {1, 1}, {2, 2}},              // tiny cell: at least 2 x 2
        {{6, 24}, {3, 100}, {2, 8}},
        {{320, 240}, {319, 239}, {320, 240}},  // more than a quarter of the pixels left: not worth it
        {{640, 360}, {480, 270}, {640, 360}},
        {{640, 360}, {320, 200}, {320, 180}},  // a quarter exactly: scaled
    };
    for (const SizeCase& c : cases) {
        const FrameSize got = scaledFrameSize(c.frame, c.cell);
        EXPECT_EQ(got, c.want) << c.frame.width << "x" << c.frame.height << " in " << c.cell.width << "x"
                               << c.cell.height << " gave " << got.width << "x" << got.height;
        EXPECT_EQ(got.width % 2, 0);
        EXPECT_EQ(got.height % 2, 0);
        EXPECT_LE(got.width, c.frame.width);
        EXPECT_LE(got.height, c.frame.height);
    }
}

TEST(StreamScaleTest, WishesArePerCameraAndOutOfRangeCamerasAreIgnored) {
    setCellSize(5, 480, 270);
    setCellSize(6, 0, 0);
    setFullSizeWanted(5, true);
    EXPECT_EQ(sizeWishOf(5).cell, (FrameSize{480, 270}));
    EXPECT_TRUE(sizeWishOf(5).fullSize);
    EXPECT_EQ(sizeWishOf(6).cell, (FrameSize{0, 0}));
    EXPECT_FALSE(sizeWishOf(6).fullSize);
    setFullSizeWanted(5, false);
    EXPECT_FALSE(sizeWishOf(5).fullSize);
    setCellSize(-1, 100, 100);
    setCellSize(MAX_CAMERAS, 100, 100);
    setFullSizeWanted(MAX_CAMERAS, true);
    EXPECT_EQ(sizeWishOf(MAX_CAMERAS).cell, (FrameSize{0, 0}));
    setCellSize(7, 100000, -3);  // clamped, never wrapped into another size
    EXPECT_EQ(sizeWishOf(7).cell, (FrameSize{32767, 0}));
    setCellSize(5, 0, 0);
    setCellSize(7, 0, 0);
}

TEST(StreamScaleTest, WishesChangeWhileReadFromAnotherThread) {
    std::atomic<bool> torn{false};
    std::thread reader([&] {
        for (int i = 0; i < 20000; ++i) {
            const FrameSize c = sizeWishOf(9).cell;
            if (!(c == FrameSize{0, 0} || c == FrameSize{640, 360} || c == FrameSize{320, 180})) torn = true;
        }
    });
    for (int i = 0; i < 20000; ++i) setCellSize(9, i % 2 ? 640 : 320, i % 2 ? 360 : 180);
    reader.join();
    EXPECT_FALSE(torn.load());
    setCellSize(9, 0, 0);
}

struct SourceFrame {
    AVFrame* f = av_frame_alloc();
    ~SourceFrame() { av_frame_free(&f); }
};

// A grey picture (luma 100, chroma 90/160 in the format's own range).
bool makeFrame(SourceFrame& src, AVPixelFormat format, int width, int height) {
    src.f->format = format;
    src.f->width = width;
    src.f->height = height;
    if (av_frame_get_buffer(src.f, 0) < 0) return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (!d || (d->flags & AV_PIX_FMT_FLAG_RGB) || d->nb_components < 3 || d->comp[0].depth != 8) return false;
    for (int y = 0; y < height; ++y) std::memset(src.f->data[0] + y * src.f->linesize[0], 100, width);
    const int ch = AV_CEIL_RSHIFT(height, d->log2_chroma_h), cw = AV_CEIL_RSHIFT(width, d->log2_chroma_w);
    for (int y = 0; y < ch; ++y) {
        if (format == AV_PIX_FMT_NV12) {
            for (int x = 0; x < cw; ++x) {
                src.f->data[1][y * src.f->linesize[1] + 2 * x] = 90;
                src.f->data[1][y * src.f->linesize[1] + 2 * x + 1] = 160;
            }
        } else {
            std::memset(src.f->data[1] + y * src.f->linesize[1], 90, cw);
            std::memset(src.f->data[2] + y * src.f->linesize[2], 160, cw);
        }
    }
    return true;
}

// Converts one grey picture to out x out; empty or what went wrong.
std::string scaleOne(AVPixelFormat format, FrameSize in, FrameSize cell) {
    SourceFrame src;
    if (!makeFrame(src, format, in.width, in.height)) return "no source frame";
    ConversionKey key = conversionKeyOf(src.f);
    const FrameSize out = scaledFrameSize({key.width, key.height}, cell);
    key.outWidth = out.width;
    key.outHeight = out.height;
    Nv12Converter converter;
    if (!converter.prepare(key)) return "no converter";
    const std::size_t bytes = nv12Bytes(key);
    if (bytes != static_cast<std::size_t>(out.width) * out.height * 3 / 2) return "wrong byte count";
    GuardedBuffer buffer(bytes + NV12_TAIL_PADDING);
    if (!buffer.data()) return "no guarded buffer";
    std::memset(buffer.data(), 0xAA, bytes);
    if (!converter.convert(src.f, buffer.data())) return "conversion failed";
    const std::size_t luma = static_cast<std::size_t>(out.width) * out.height;
    for (std::size_t i = 0; i < bytes; ++i) {
        const int want = i < luma ? 100 : ((i - luma) % 2 ? 160 : 90);
        const int v = buffer.data()[i];
        if (v < want - 4 || v > want + 4)
            return "byte " + std::to_string(i) + " is " + std::to_string(v) + ", not " + std::to_string(want);
    }
    return {};
}

TEST(StreamScaleTest, ScaledConversionKeepsColoursAndStaysInsideItsBuffer) {
    const FrameSize sizes[][2] = {
        {{1920, 1080}, {480, 250}}, {{640, 360}, {100, 100}}, {{321, 241}, {17, 9}},
        {{640, 360}, {1, 1}},       {{130, 66}, {64, 64}},    {{1280, 720}, {256, 200}},
    };
    for (AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV422P}) {
        for (const auto& s : sizes) {
            EXPECT_EQ(scaleOne(format, s[0], s[1]), "")
                << av_get_pix_fmt_name(format) << " " << s[0].width << "x" << s[0].height << " to " << s[1].width
                << "x" << s[1].height;
        }
    }
}

TEST(StreamScaleTest, ConverterRefusesToScaleUp) {
    SourceFrame src;
    ASSERT_TRUE(makeFrame(src, AV_PIX_FMT_YUV420P, 64, 64));
    ConversionKey key = conversionKeyOf(src.f);
    key.outWidth = 128;
    Nv12Converter converter;
    EXPECT_FALSE(converter.prepare(key));
    key.outWidth = 32;
    EXPECT_TRUE(converter.prepare(key));
}

}  // namespace
