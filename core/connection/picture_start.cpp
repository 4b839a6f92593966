/*
 * Reads NAL unit headers of H.264 and H.265 packets to tell where a packet stands in its picture
 * and whether it carries a slice, and appends a picture's later packets to the held one. visitNals
 * splits a packet into units, Annex B or length-prefixed, and stops at the first unit its callback
 * settles, so decides and the slice test see units in packet order.
 */
#include "core/connection/picture_start.h"

#include <cstring>

namespace {

struct Nal {
    const uint8_t* data;
    std::size_t size;
};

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
            // A unit ends where the next 00 00 01 begins; with a four-byte start code its leading
            // zero stays at the unit's end, past the header bytes read here.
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
        // A length beyond the packet is cut to what remains, so the loop ends: n=10, at=0,
        // length=100 gives size 6 and at=10.
        const std::size_t size = length < n - start ? length : n - start;
        if (visit(Nal{d + start, size})) return true;
        at = start + size;
    }
    return false;
}

int nalKind(AVCodecID codec, Nal nal) {
    // H.265 keeps the type in bits 1–6 of the first header byte, H.264 in its low five bits; 0x65
    // gives H.264 kind 5, an IDR slice.
    return codec == AV_CODEC_ID_HEVC ? (nal.data[0] >> 1) & 0x3F : nal.data[0] & 0x1F;
}

bool isSlice(AVCodecID codec, int kind) {
    // H.265 types below 32 are coded slice units; H.264 types 1 to 5 are slices or partition A.
    return codec == AV_CODEC_ID_HEVC ? kind < 32 : kind >= 1 && kind <= 5;
}

// Decides the packet's place from one NAL unit; false when this unit does not
// tell (parameter sets, SEI, data partitions B and C).
bool decides(AVCodecID codec, Nal nal, PictureStart& out) {
    if (nal.size < 1) return false;
    const int kind = nalKind(codec, nal);
    if (codec == AV_CODEC_ID_HEVC) {
        // Type 35 is H.265's access unit delimiter.
        if (kind == 35) return out = PictureStart::NewPicture, true;
        if (kind >= 32) return false;
        // Too short to hold the flag: the unit decides, but nothing is known.
        if (nal.size < 3) return out = PictureStart::Unknown, true;
        // The flag is the top bit of the byte after the two-byte header.
        out = (nal.data[2] & 0x80) != 0 ? PictureStart::NewPicture : PictureStart::SamePicture;
        return true;
    }
    if (kind == 9) return out = PictureStart::NewPicture, true;
    if (kind != 1 && kind != 2 && kind != 5) return false;
    if (nal.size < 2) return out = PictureStart::Unknown, true;
    // first_mb_in_slice of 0 is coded as a single 1 bit, the top bit after the one-byte header.
    out = (nal.data[1] & 0x80) != 0 ? PictureStart::NewPicture : PictureStart::SamePicture;
    return true;
}

}  // namespace

bool readsPictureStarts(AVCodecID codec) { return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC; }

PictureStart pictureStartOf(AVCodecID codec, const uint8_t* data, std::size_t size) {
    PictureStart out = PictureStart::Unknown;
    if (!readsPictureStarts(codec) || !data) return out;
    // out stays Unknown when no unit decides.
    visitNals(data, size, [&](Nal nal) { return decides(codec, nal, out); });
    return out;
}

bool holdsSlice(AVCodecID codec, const uint8_t* data, std::size_t size) {
    if (!readsPictureStarts(codec) || !data) return false;
    return visitNals(data, size, [&](Nal nal) { return nal.size >= 1 && isSlice(codec, nalKind(codec, nal)); });
}

bool appendToPicture(AVPacket* held, const AVPacket* piece) {
    // Read before growing, since av_grow_packet raises held->size.
    const int oldSize = held->size;
    if (av_packet_make_writable(held) < 0 || av_grow_packet(held, piece->size) < 0) return false;
    if (piece->size > 0) std::memcpy(held->data + oldSize, piece->data, static_cast<std::size_t>(piece->size));
    // The key mark is only ever added; time stamps already set on held are kept.
    held->flags |= piece->flags & AV_PKT_FLAG_KEY;
    if (held->pts == AV_NOPTS_VALUE) held->pts = piece->pts;
    if (held->dts == AV_NOPTS_VALUE) held->dts = piece->dts;
    return true;
}
