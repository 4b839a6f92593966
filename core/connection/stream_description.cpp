// Whether an RTSP stream description carries its codecs' parameters.
#include "core/connection/stream_description.h"

#include <cstring>

#include "platform/env_knobs.h"

namespace {

bool probeForced() {
    // Read once per process; later changes to the environment are ignored.
    static const bool forced = envFlag("HV_PROBE_STREAMS", false);
    return forced;
}

// H.265 keeps the type in bits 1-6 of the first header byte, H.264 in bits 0-4: 0x67 gives 7 (SPS)
// for H.264, 0x42 gives 33 (SPS) for H.265.
int nalType(uint8_t header, bool hevc) { return hevc ? (header >> 1) & 0x3f : header & 0x1f; }

bool videoDescribed(const AVCodecParameters* p) {
    static constexpr int H264_SETS[] = {7, 8};       // SPS, PPS
    static constexpr int HEVC_SETS[] = {32, 33, 34};  // VPS, SPS, PPS
    if (p->codec_id == AV_CODEC_ID_H264) return hasNalTypes(p->extradata, p->extradata_size, false, H264_SETS, 2);
    if (p->codec_id == AV_CODEC_ID_HEVC) return hasNalTypes(p->extradata, p->extradata_size, true, HEVC_SETS, 3);
    return false;
}

bool audioDescribed(const AVCodecParameters* p) {
    if (p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0) return false;
    // AAC needs its extradata (the decoder configuration); G.711 needs only the rate and channel
    // count checked above.
    if (p->codec_id == AV_CODEC_ID_AAC) return p->extradata_size > 0;
    return p->codec_id == AV_CODEC_ID_PCM_MULAW || p->codec_id == AV_CODEC_ID_PCM_ALAW;
}

}  // namespace

bool hasNalTypes(const uint8_t* data, int size, bool hevc, const int* types, int count) {
    if (!data || size < 4 || count < 1 || count > 8) return false;
    unsigned found = 0;
    // Looks for the start code 00 00 01, so a four-byte 00 00 00 01 is found one byte later; each
    // hit sets the bit of each matching wanted type, and the extra 2 skips the rest of the start
    // code.
    for (int i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        const int type = nalType(data[i + 3], hevc);
        for (int t = 0; t < count; ++t)
            if (types[t] == type) found |= 1u << t;
        i += 2;
    }
    // Every one of the count bits must be set: for the two H.264 types, found must equal 3.
    return found == (1u << count) - 1;
}

bool describedWithParameters(const AVFormatContext* input) {
    // Only RTSP inputs qualify; an input with no video stream answers false because video stays
    // false.
    if (probeForced() || !input || !input->iformat || std::strcmp(input->iformat->name, "rtsp") != 0) return false;
    bool video = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* p = input->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (!videoDescribed(p)) return false;
            video = true;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && !audioDescribed(p)) {
            return false;
        }
    }
    return video;
}
