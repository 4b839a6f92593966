#include "core/connection/stream_picture_join.h"

namespace {

JoinKind& kindOf(PictureJoin& j, bool key) { return j.kinds[key ? 1 : 0]; }
const JoinKind& kindOf(const PictureJoin& j, bool key) { return j.kinds[key ? 1 : 0]; }

// A picture of this kind came in several packets: it is held from now on.
void cameInPieces(JoinKind& kind) {
    kind.pieces = true;
    kind.wholeInRow = 0;
}

// Whether the packet goes on with the held picture: not with another time
// stamp, where both are known, nor as a key frame after a picture that is
// not one; else its slice says so, or it has no slice to read and the held
// picture's time stamp.
bool continuesHeld(const PictureJoin& j, const JoinPacket& p) {
    if (p.timed && j.heldTimed && p.time != j.heldTime) return false;
    if (p.key && !j.heldKey) return false;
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

// Whether the packet is of another picture than the packet before, as far
// as its time stamp and key mark tell (a key frame's mark may be on its
// first packet only, never on its later ones alone).
bool anotherPicture(const PictureJoin& j, const JoinPacket& p) {
    if (!j.seenAny || (p.key && !j.lastKey)) return true;
    return p.timed && j.lastTimed && p.time != j.lastTime;
}

bool worthHolding(const PictureJoin& j, const JoinPacket& p, bool startLost) {
    if (p.start != PictureStart::NewPicture && !startLost) return false;
    const JoinKind& kind = kindOf(j, p.key);
    return kind.pieces || kind.wholeInRow < JOIN_TRUST_WHOLE;
}

// The fate of a packet that does not go on with a held picture.
JoinFate freshFate(PictureJoin& j, const JoinPacket& p) {
    const bool startLost = p.start == PictureStart::SamePicture && anotherPicture(j, p);
    if (p.start == PictureStart::SamePicture && !startLost) {
        // The rest of a picture decoded in part, cut off or left out.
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
    if (!worthHolding(j, p, startLost)) return JoinFate::Decode;
    hold(j, p);
    return JoinFate::Hold;
}

void rememberLast(PictureJoin& j, const JoinPacket& p) {
    j.seenAny = true;
    j.lastTimed = p.timed;
    j.lastTime = p.time;
    j.lastKey = p.key;
}

JoinStep joinStepOf(PictureJoin& j, const JoinPacket& p) {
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

}  // namespace

JoinStep nextJoinStep(PictureJoin& j, const JoinPacket& p) {
    JoinStep step = joinStepOf(j, p);
    rememberLast(j, p);
    return step;
}
