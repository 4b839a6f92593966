#pragma once
// Where an H.264 or H.265 packet (Annex B, as RTSP hands it over) stands in
// its picture, read from the header of its first slice: H.264's
// first_mb_in_slice is 0, or H.265's first_slice_segment_in_pic_flag is set,
// only on the first slice of a picture. A picture coded in several slices
// may come in several packets with one time stamp; this tells the first of
// them from the rest without decoding anything.
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

enum class PictureStart : uint8_t {
    NewPicture,   // the packet's first slice begins a picture
    SamePicture,  // its first slice goes on with a picture begun earlier
    Unknown,      // another codec, or no slice in the packet
};

PictureStart pictureStartOf(AVCodecID codec, const uint8_t* data, std::size_t size);
