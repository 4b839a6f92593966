#include "core/connection/stream_picture_join.h"

namespace {

JoinKind& kindOf(PictureJoin& j, bool key) { return j.kinds[key ? 1 : 0]; }
const JoinKind& kindOf(const PictureJoin& j, bool key) { return j.kinds[key ? 1 : 0]; }

// A picture of this kind came in several packets: it is held from now on.
void cameInPieces(JoinKind& kind) {
    kind.pieces = true;
    kind.wholeInRow = 0;
}

// Whether the packet goes on with the held picture: its slice says so, or
// it has no slice to read and the held picture's time stamp.
bool continuesHeld(const PictureJoin& j, const JoinPacket& p) {
    if (p.start == PictureStart::SamePicture) return true;
    if (p.start == PictureStart::NewPicture) return false;
    return p.timed && j.heldTimed && p.time == j.heldTime;
}

// The held picture is complete: what it taught about its kind.
void completeHeld(PictureJoin& j) {
    JoinKind& kind = kindOf(j, j.heldKey);
    if (j.heldParts > 1) {
        cameInPieces(kind);
    } else if (kind.wholeInRow < JOIN_TRUST_WHOLE) {
        ++kind.wholeInRow;
    }
    j.holding = false;
}

void hold(PictureJoin& j, const JoinPacket& p) {
    j.holding = true;
    j.heldTimed = p.timed;
    j.heldTime = p.time;
    j.heldKey = p.key;
    j.heldParts = 1;
    j.heldBytes = p.bytes;
}

bool worthHolding(const PictureJoin& j, const JoinPacket& p) {
    if (p.start != PictureStart::NewPicture) return false;
    const JoinKind& kind = kindOf(j, p.key);
    return kind.pieces || kind.wholeInRow < JOIN_TRUST_WHOLE;
}

// The fate of a packet that does not go on with a held picture.
JoinFate freshFate(PictureJoin& j, const JoinPacket& p) {
    if (p.start == PictureStart::SamePicture) {
        // Part of this picture was decoded, or its start never came.
        cameInPieces(kindOf(j, p.key));
        const bool first = !j.awaitingKey;
        j.awaitingKey = true;
        return first ? JoinFate::Cut : JoinFate::Skip;
    }
    if (j.awaitingKey && !p.key) {
        ++j.skipped;
        return JoinFate::Skip;
    }
    j.awaitingKey = false;
    if (!worthHolding(j, p)) return JoinFate::Decode;
    hold(j, p);
    return JoinFate::Hold;
}

}  // namespace

JoinStep nextJoinStep(PictureJoin& j, const JoinPacket& p) {
    JoinStep step;
    if (j.holding) {
        if (continuesHeld(j, p) && j.heldBytes + p.bytes <= JOIN_MAX_PICTURE_BYTES) {
            ++j.heldParts;
            j.heldBytes += p.bytes;
            if (!j.heldTimed && p.timed) {
                j.heldTimed = true;
                j.heldTime = p.time;
            }
            step.fate = JoinFate::Append;
            return step;
        }
        step.decodeHeld = true;
        completeHeld(j);
    }
    step.fate = freshFate(j, p);
    return step;
}
