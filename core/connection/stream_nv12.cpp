/*
 * Converts decoded frames to packed NV12 in BT.709 limited range for the GUI: w*h luma bytes
 * followed by w*h/2 interleaved chroma bytes. Nv12Converter::prepare rebuilds its libswscale
 * context only when the frame's ConversionKey changes, and convert then fills the caller's buffer
 * of nv12Bytes(key) bytes. Unscaled NV12 input is copied plane by plane. Widths off the line
 * alignment pass through an aligned scratch picture.
 */
#include "core/connection/stream_nv12.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

bool isFullRange(const AVFrame* f) {
    switch (f->format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            // Other formats count as full range only when the frame says so; an unspecified range
            // counts as limited.
            return f->color_range == AVCOL_RANGE_JPEG;
    }
}

int swsMatrix(AVColorSpace cs) {
    switch (cs) {
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
            return SWS_CS_ITU601;
        case AVCOL_SPC_SMPTE240M:
            return SWS_CS_SMPTE240M;
        case AVCOL_SPC_FCC:
            return SWS_CS_FCC;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return SWS_CS_BT2020;
        default:
            // Unspecified and unknown matrices fall back to BT.709.
            return SWS_CS_ITU709;
    }
}

// An NV12 picture with FFmpeg's line alignment and tail padding.
AVFrame* allocAlignedPicture(int width, int height) {
    AVFrame* f = av_frame_alloc();
    if (!f) return nullptr;
    f->format = AV_PIX_FMT_NV12;
    f->width = width;
    f->height = height;
    // When the buffer cannot be allocated, the frame is freed and f becomes null, so the caller
    // sees null.
    if (av_frame_get_buffer(f, NV12_LINE_ALIGN) < 0) av_frame_free(&f);
    return f;
}

}  // namespace

ConversionKey conversionKeyOf(const AVFrame* f) {
    // Odd sizes are cut to even because NV12 chroma covers 2x2 blocks, so 1921x1081 becomes
    // 1920x1080; the output size equals the input size, so frames are never scaled here.
    const int w = f->width & ~1, h = f->height & ~1;
    return {w, h, f->format, isFullRange(f) ? 1 : 0, static_cast<int>(f->colorspace), w, h};
}

std::size_t nv12Bytes(const ConversionKey& key) {
    // Luma w*h plus chroma w*h/2: 1920x1080 gives 2073600 + 1036800 = 3110400 bytes.
    return static_cast<std::size_t>(key.outWidth) * static_cast<std::size_t>(key.outHeight) * 3 / 2;
}

Nv12Converter::~Nv12Converter() {
    sws_freeContext(context_);
    av_frame_free(&aligned_);
}

Status Nv12Converter::prepare(const ConversionKey& key) {
    // Everything below is cleared before the rebuild, so a failed prepare leaves convert refusing
    // with SwsInit.
    if ((context_ || copyOnly_) && key_ == key) return {};
    sws_freeContext(context_);
    context_ = nullptr;
    av_frame_free(&aligned_);
    copyOnly_ = false;
    key_ = {};
    if (key.width < 2 || key.height < 2 || key.outWidth < 2 || key.outHeight < 2) return CoreError::SwsInit;
    if (key.outWidth > key.width || key.outHeight > key.height) return CoreError::SwsInit;  // never up
    const bool scaled = key.outWidth != key.width || key.outHeight != key.height;
    if (key.format == AV_PIX_FMT_NV12 && !scaled) {
        // libswscale leaves the chroma of an NV12 to NV12 "conversion" unwritten.
        copyOnly_ = true;
        key_ = key;
        return {};
    }
    context_ = sws_getContext(key.width, key.height, static_cast<AVPixelFormat>(key.format), key.outWidth,
                              key.outHeight, AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_) return CoreError::SwsInit;
    const int* source = sws_getCoefficients(swsMatrix(static_cast<AVColorSpace>(key.colorspace)));
    const int* target = sws_getCoefficients(SWS_CS_ITU709);
    // Source range comes from the key (1 for full range); output is limited range, with brightness
    // 0 and contrast and saturation at the neutral 1<<16.
    sws_setColorspaceDetails(context_, source, key.range, target, 0, 0, 1 << 16, 1 << 16);
    // An output width that is not a multiple of NV12_LINE_ALIGN gets an aligned scratch picture,
    // whose rows convert copies out tightly.
    if (key.outWidth % NV12_LINE_ALIGN != 0) {
        aligned_ = allocAlignedPicture(key.outWidth, key.outHeight);
        if (!aligned_) {
            sws_freeContext(context_);
            context_ = nullptr;
            return CoreError::OutOfMemory;
        }
    }
    key_ = key;
    return {};
}

Status Nv12Converter::convert(const AVFrame* f, uint8_t* out) {
    if ((!context_ && !copyOnly_) || !out) return CoreError::SwsInit;
    const int w = key_.outWidth;
    const int h = key_.outHeight;
    const int sourceHeight = key_.height;
    uint8_t* chroma = out + static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (copyOnly_) {
        av_image_copy_plane(out, w, f->data[0], f->linesize[0], w, h);
        av_image_copy_plane(chroma, w, f->data[1], f->linesize[1], w, h / 2);
        return {};
    }
    if (!aligned_) {
        // The width is a multiple of the alignment: the frame's own lines are aligned.
        uint8_t* planes[4] = {out, chroma, nullptr, nullptr};
        int pitches[4] = {w, w, 0, 0};
        // Scales straight into the caller's buffer with pitch w; sourceHeight is the even height
        // from the key, so an odd last input row is left out.
        return sws_scale(context_, f->data, f->linesize, 0, sourceHeight, planes, pitches) > 0 ? Status{}
                                                                                               : CoreError::AvError;
    }
    if (sws_scale(context_, f->data, f->linesize, 0, sourceHeight, aligned_->data, aligned_->linesize) <= 0)
        return CoreError::AvError;
    // Copies w bytes of each padded row, which drops the scratch picture's line padding.
    av_image_copy_plane(out, w, aligned_->data[0], aligned_->linesize[0], w, h);
    av_image_copy_plane(chroma, w, aligned_->data[1], aligned_->linesize[1], w, h / 2);
    return {};
}
