#pragma once
// Which video packets are slices of one picture. A camera may send one
// picture as several packets with the same time stamp (H.264 and H.265
// slices, parameter sets ahead of them); the recorder joins those into one
// sample, and only those: a packet that starts a new picture is a sample of
// its own whatever its time stamp says.

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

// Whether a packet goes on the held picture of the same time stamp: its
// first slice is a further slice of that picture, and nothing before it
// (a delimiter; parameter sets or SEI once the picture has a slice) opens
// the next one. held_has_slice: the held packets already hold a slice.
// Packets of other codecs never continue one another. Annex B or 4-byte
// length-prefixed NAL units.
bool continuesPicture(AVCodecID codec, const uint8_t* data, std::size_t size, bool held_has_slice);

// Whether the packet holds a slice (a coded part of a picture).
bool holdsSlice(AVCodecID codec, const uint8_t* data, std::size_t size);
