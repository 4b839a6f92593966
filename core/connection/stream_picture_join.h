#pragma once
// Joining the packets of one picture before it is decoded. A pure rule: the
// stream thread feeds it every video packet as it is read and does what it
// answers.
//
// A camera may code a picture in several slices, and the RTSP input may hand
// them over as several packets with one time stamp (parameter sets between
// the slices of a key frame, say). Decoded one at a time, each packet makes
// a picture of its own, all but the first of them incomplete. The packets of
// a picture are therefore held and joined until a packet shows that the
// picture is complete: one that begins a new picture (see picture_start.h),
// or one with another time stamp where both are known, or a key frame's
// after a picture that is not one. The decoder then gets the picture whole,
// and never two pictures in one unit that the time stamps or key marks tell
// apart.
//
// Holding costs the picture the time until the next packet arrives, about a
// frame period. So only pictures that may come in pieces are held, apart for
// key frames and the others: a kind is held until JOIN_TRUST_WHOLE of its
// pictures in a row came whole, and for good once one came in pieces. A
// camera that sends whole pictures is held only for its first few, and for
// one that slices its key frames only those wait. The rest of a picture
// whose first piece was not held (one decoded at once, or one past the size
// bound) is a broken picture: the decoder's frames are finished and the
// stream goes on at the next key frame, so nothing built on the broken
// picture is decoded. A picture whose first piece never came (its first
// packet already reads as the same picture, and a new time stamp, a key mark
// after a packet without one, or the start of the stream shows that it is
// another picture than the packet before) is decoded all the same: the decoder patches the part
// missing and flags the picture as broken, and the stream engine decides
// whether it is shown. Such a key frame also ends the wait for one, so a
// camera that never sends a picture's first slice is still shown. Packets of
// other codecs are never held.
#include <cstdint>

#include "core/connection/picture_start.h"

// Pictures of a kind that must come whole in a row before it is no longer held.
constexpr uint32_t JOIN_TRUST_WHOLE = 3;
// A picture held is never larger than this; what comes after is cut off.
constexpr int64_t JOIN_MAX_PICTURE_BYTES = 8 * 1024 * 1024;

// One video packet as read.
struct JoinPacket {
    bool timed = false;
    int64_t time = 0;  // its time stamp (in the stream's units)
    bool key = false;
    PictureStart start = PictureStart::Unknown;
    int64_t bytes = 0;
};

enum class JoinFate : uint8_t {
    Decode,  // a picture of its own: decode it now
    Hold,    // the first packet of a picture: hold it
    Append,  // the next piece of the held picture: join it
    Cut,     // a piece of a picture not held: finish the decoder's frames and leave it out
    Skip,    // leave it out: the stream goes on at the next key frame
};

struct JoinStep {
    bool decodeHeld = false;  // the held picture is complete: decode it first
    JoinFate fate = JoinFate::Decode;
};

// What the rule has learnt of one kind of picture (key or not).
struct JoinKind {
    uint32_t wholeInRow = 0;  // held pictures that came in one packet, in a row
    bool pieces = false;      // a picture of this kind came in several packets
};

// The rule's memory (stream thread only).
struct PictureJoin {
    bool holding = false;
    bool heldTimed = false;
    int64_t heldTime = 0;
    bool heldKey = false;
    uint32_t heldParts = 0;
    int64_t heldBytes = 0;
    JoinKind kinds[2];        // [0] other pictures, [1] key frames
    bool awaitingKey = false;  // after a cut, until the next key frame
    uint64_t skipped = 0;      // pictures left out after cuts, all told
    // The packet before (whatever was done with it): whether there was one,
    // its time stamp and its key mark.
    bool seenAny = false;
    bool lastTimed = false;
    int64_t lastTime = 0;
    bool lastKey = false;
};

// Feeds one packet (in the order read); returns what to do with it.
JoinStep nextJoinStep(PictureJoin& join, const JoinPacket& packet);
