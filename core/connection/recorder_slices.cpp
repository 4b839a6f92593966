// NAL units read only as far as their headers: the unit type, and whether a
// slice is the first of its picture (H.264: first_mb_in_slice, the slice
// header's first ue(v), is 0 exactly when its first bit is 1; H.265:
// first_slice_segment_in_pic_flag).
#include "core/connection/recorder_slices.h"

namespace {

struct Nal {
    const uint8_t* data;
    std::size_t size;
};

bool isH26x(AVCodecID codec) { return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC; }

bool startsWithStartCode(const uint8_t* d, std::size_t n) {
    return (n >= 3 && d[0] == 0 && d[1] == 0 && d[2] == 1) ||
           (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 1);
}

// The offset just after the next 00 00 01 at or after from, or n.
std::size_t afterStartCode(const uint8_t* d, std::size_t n, std::size_t from) {
    for (std::size_t i = from; i + 3 <= n; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return i + 3;
    return n;
}

// Calls visit(nal) for each NAL unit until it returns true; what it returned last.
template <typename Visit>
bool visitNals(const uint8_t* d, std::size_t n, Visit visit) {
    if (startsWithStartCode(d, n)) {
        for (std::size_t start = afterStartCode(d, n, 0); start < n;) {
            const std::size_t next = afterStartCode(d, n, start);
            const std::size_t end = next < n ? next - 3 : n;
            if (visit(Nal{d + start, end - start})) return true;
            start = next;
        }
        return false;
    }
    for (std::size_t at = 0; at + 4 <= n;) {
        const std::size_t length = (std::size_t{d[at]} << 24) | (std::size_t{d[at + 1]} << 16) |
                                   (std::size_t{d[at + 2]} << 8) | d[at + 3];
        const std::size_t start = at + 4;
        const std::size_t size = length < n - start ? length : n - start;
        if (visit(Nal{d + start, size})) return true;
        at = start + size;
    }
    return false;
}

bool isSlice(AVCodecID codec, Nal nal) {
    if (nal.size < 1) return false;
    if (codec == AV_CODEC_ID_HEVC) return ((nal.data[0] >> 1) & 0x3F) < 32;
    const int kind = nal.data[0] & 0x1F;
    return kind >= 1 && kind <= 5;
}

// The first slice of a picture.
bool firstSliceOfPicture(AVCodecID codec, Nal nal) {
    if (codec == AV_CODEC_ID_HEVC) return nal.size >= 3 && (nal.data[2] & 0x80);
    return nal.size >= 2 && (nal.data[1] & 0x80);
}

// A unit that opens the next picture: a delimiter, or parameter sets and SEI
// after a slice (they come ahead of their picture's slices).
bool opensPicture(AVCodecID codec, Nal nal, bool have_slice) {
    if (nal.size < 1) return false;
    if (codec == AV_CODEC_ID_HEVC) {
        const int kind = (nal.data[0] >> 1) & 0x3F;
        return kind == 35 || (have_slice && (kind == 32 || kind == 33 || kind == 34 || kind == 39));
    }
    const int kind = nal.data[0] & 0x1F;
    return kind == 9 || (have_slice && (kind == 6 || kind == 7 || kind == 8));
}

}  // namespace

bool continuesPicture(AVCodecID codec, const uint8_t* data, std::size_t size, bool held_has_slice) {
    if (!isH26x(codec) || !data) return false;
    bool decided = false, continues = false;
    visitNals(data, size, [&](Nal nal) {
        if (opensPicture(codec, nal, held_has_slice)) {
            decided = true;
        } else if (isSlice(codec, nal)) {
            decided = true;
            continues = !held_has_slice || !firstSliceOfPicture(codec, nal);
        }
        return decided;
    });
    // Nothing that decides (SEI or parameter sets ahead of the first slice):
    // part of the picture being gathered.
    return decided ? continues : true;
}

bool holdsSlice(AVCodecID codec, const uint8_t* data, std::size_t size) {
    if (!isH26x(codec) || !data) return false;
    return visitNals(data, size, [&](Nal nal) { return isSlice(codec, nal); });
}
