#include "core/connection/picture_start.h"

namespace {

// The NAL units of an Annex B buffer, one at a time: each begins after a
// 00 00 01 start code.
class NalWalk {
public:
    NalWalk(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The next NAL unit's first bytes (header and what follows); false at the end.
    bool next(const uint8_t*& nal, std::size_t& left) {
        while (at_ + 3 <= size_) {
            const bool start = data_[at_] == 0 && data_[at_ + 1] == 0 && data_[at_ + 2] == 1;
            at_ += start ? 3 : 1;
            if (!start) continue;
            nal = data_ + at_;
            left = size_ - at_;
            return true;
        }
        return false;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// H.264: slice NAL units 1 (non-IDR), 2 (data partition A) and 5 (IDR) open
// with first_mb_in_slice, an Exp-Golomb number that is 0 exactly when its
// first bit is 1.
bool h264Slice(const uint8_t* nal, std::size_t left, PictureStart& out) {
    const int type = nal[0] & 0x1F;
    if (type != 1 && type != 2 && type != 5) return false;
    if (left < 2) return false;
    out = (nal[1] & 0x80) != 0 ? PictureStart::NewPicture : PictureStart::SamePicture;
    return true;
}

// H.265: NAL unit types below 32 are slice segments; the first bit after the
// two-byte header is first_slice_segment_in_pic_flag.
bool h265Slice(const uint8_t* nal, std::size_t left, PictureStart& out) {
    if (left < 3) return false;
    const int type = (nal[0] >> 1) & 0x3F;
    if (type >= 32) return false;
    out = (nal[2] & 0x80) != 0 ? PictureStart::NewPicture : PictureStart::SamePicture;
    return true;
}

}  // namespace

PictureStart pictureStartOf(AVCodecID codec, const uint8_t* data, std::size_t size) {
    if (!data || (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC)) return PictureStart::Unknown;
    NalWalk walk(data, size);
    const uint8_t* nal = nullptr;
    std::size_t left = 0;
    PictureStart out = PictureStart::Unknown;
    while (walk.next(nal, left)) {
        if (left == 0) continue;
        if (codec == AV_CODEC_ID_H264 ? h264Slice(nal, left, out) : h265Slice(nal, left, out)) return out;
    }
    return PictureStart::Unknown;
}
