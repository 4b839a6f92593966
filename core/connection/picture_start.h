#pragma once
// Where an H.264 or H.265 packet stands in its picture, read from NAL unit
// headers only: H.264's first_mb_in_slice (the slice header's first ue(v),
// 0 exactly when its first bit is 1) and H.265's
// first_slice_segment_in_pic_flag mark the first slice of a picture. A
// picture coded in several slices may come in several packets with one time
// stamp; this tells the first of them from the rest without decoding
// anything. The stream engine joins a picture's packets before decoding, the
// recorder before writing a sample. Packets are Annex B (00 00 01 start
// codes) or 4-byte length-prefixed NAL units.
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavcodec/packet.h>
}

enum class PictureStart : uint8_t {
    NewPicture,   // an access unit delimiter, or a first slice that begins a picture
    SamePicture,  // the packet's first slice goes on with a picture begun earlier
    Unknown,      // another codec, or no slice in the packet (parameter sets, SEI)
};

PictureStart pictureStartOf(AVCodecID codec, const uint8_t* data, std::size_t size);

// Whether the codec's packets are read here (H.264, H.265); of any other
// codec nothing tells a picture's pieces from the next picture.
bool readsPictureStarts(AVCodecID codec);

// Whether the packet holds a slice (a coded part of a picture).
bool holdsSlice(AVCodecID codec, const uint8_t* data, std::size_t size);

// Adds the next packet of a picture to the packet held for it: its bytes
// after the held ones, its key mark, and its time stamps where the held
// packet has none. False when memory ran out (the held packet is unchanged).
bool appendToPicture(AVPacket* held, const AVPacket* piece);
