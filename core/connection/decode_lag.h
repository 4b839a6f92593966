#pragma once
// How much of each group of pictures a stream decodes when its decoder falls
// behind the camera. A pure rule: the stream thread feeds it every video
// packet as it is read and does what it answers.
//
// When decoding cannot keep up, packets back up in the socket and the cell
// shows pictures that are ever older, however few of them it draws. The
// sign of it is the packets' media time falling behind the wall clock: lag is
// how much further behind a packet is read (wall - media time) than the
// floor, the smallest such offset seen, which rises by at most
// DECODE_LAG_DRIFT_PER_MILLE of the time that passes: a camera clock that
// drifts or the burst of buffered packets at the start reads as no lag, while
// a backlog reads as lag until it is worked off.
//
// Once the lag passes DECODE_LAG_CUT_MS, the rest of the group of pictures is
// not decoded: the reads catch up with the socket and the next key frame is
// fresh. Each GOP then decodes its key frame and the first `keep` frames
// after it; every GOP that still fell behind takes a quarter off `keep`, and
// each GOP that did not adds a quarter (at least 1), until it covers the
// whole GOP again. The lag bound, not `keep`, keeps the pictures fresh: a
// frame n frames after its key frame is read n x (decode time - frame time)
// late, so `keep` only spares the decoding of frames that would come too late. Only a tail of a GOP is ever left out, so no decoded frame
// refers to one that was skipped. A stream whose key frames come less often
// than DECODE_KEY_ONLY_MAX_GOP_MS apart (or not yet twice) is never cut: it
// would look stalled between them. A packet without a time stamp measures
// nothing. A picture may come in several packets (slices) with one time
// stamp: the rule decides per picture, at its first packet, so no picture is
// decoded in part.
#include <cstdint>

constexpr int64_t DECODE_LAG_CUT_MS = 500;
constexpr int64_t DECODE_LAG_DRIFT_PER_MILLE = 10;
// `keep` when the whole GOP is decoded.
constexpr uint32_t DECODE_KEEP_ALL = UINT32_MAX;

// One video packet as read: when (monotonic ms), its media time (ms, when it
// has one) and whether decoding may start at it.
struct LagPacket {
    int64_t wallMs = 0;
    bool timed = false;
    int64_t mediaMs = 0;
    bool key = false;
};

enum class LagAction : uint8_t {
    Decode,  // decode the packet
    Cut,     // the first packet left out of this GOP: finish the decoder's frames, then skip it
    Skip,    // leave the packet out (the GOP's tail)
};

// The rule's memory (stream thread only).
struct DecodeLag {
    // The floor of wall - media offsets: the offset it was last set to and
    // when (wall ms); it has risen since by the drift allowed.
    bool floorSet = false;
    int64_t floorBase = 0;
    int64_t floorWallMs = 0;
    int64_t lagMs = 0;  // of the last timed packet

    // The group of pictures under way.
    bool keySeen = false;
    int64_t keyMediaMs = 0;   // media time of its key frame (keyTimed)
    bool keyTimed = false;
    int64_t gopMs = -1;       // media length of the last whole GOP; -1: not known
    uint32_t gopFrames = 0;   // pictures after the key in the last whole GOP
    uint32_t afterKey = 0;    // pictures after the key seen in this GOP
    uint32_t decodedAfterKey = 0;
    bool cutting = false;     // the rest of this GOP is left out
    bool laggedThisGop = false;

    // The last packet: its time stamp and what was done with it.
    bool lastTimed = false;
    int64_t lastMediaMs = 0;
    bool lastDecoded = true;

    uint32_t keep = DECODE_KEEP_ALL;
    // The pictures after each key frame the cell can show (the shedding
    // rule's, see decode_shedding.h): a GOP is cut there too, without
    // counting as lag.
    uint32_t shedKeep = DECODE_KEEP_ALL;
    uint64_t skipped = 0;  // pictures left out, all told
};

// Feeds one packet (in the order read); returns what to do with it.
LagAction nextLagAction(DecodeLag& state, const LagPacket& packet);
