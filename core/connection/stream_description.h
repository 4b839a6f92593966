#pragma once
// Whether an RTSP session's stream description (SDP) already carries the
// parameters of its codecs, so that probing the input only has to see its
// first frames.

extern "C" {
#include <libavformat/avformat.h>
}

// True when the input is an RTSP session with a video stream and every audio
// and video stream carries its codec's parameters: H.264 with SPS and PPS,
// H.265 with VPS, SPS and PPS (from the sprop fields), AAC with its
// configuration, G.711 with rate and channels. Streams of other kinds are
// neither decoded nor recorded and do not count. HV_PROBE_STREAMS=1 in the
// environment always answers false (to compare in benchmarks).
bool describedWithParameters(const AVFormatContext* input);

// True when the Annex B bytes hold a NAL unit of each of the given types
// (H.264 types when hevc is false, H.265 types when it is true; 1 to 8 types).
bool hasNalTypes(const uint8_t* data, int size, bool hevc, const int* types, int count);
