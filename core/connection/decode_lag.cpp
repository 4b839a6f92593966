#include "core/connection/decode_lag.h"

#include <algorithm>

#include "core/connection/decode_shedding.h"

namespace {

// The floor of the offset falls at once and rises no faster than a camera
// clock can drift: a backlog the decoder has not worked off stays lag however
// long it lasts, and a clock that runs slow never becomes one.
void measure(DecodeLag& s, const LagPacket& p) {
    if (!p.timed) return;
    const int64_t offset = p.wallMs - p.mediaMs;
    const int64_t floor = s.floorBase + (p.wallMs - s.floorWallMs) * DECODE_LAG_DRIFT_PER_MILLE / 1000;
    if (!s.floorSet || offset <= floor) {
        s.floorSet = true;
        s.floorBase = offset;
        s.floorWallMs = p.wallMs;
        s.lagMs = 0;
        return;
    }
    s.lagMs = offset - floor;
}

// Cutting a GOP short freezes the cell until the next key frame: only when
// key frames are known to come often enough.
bool cuttable(const DecodeLag& s) { return gopShortEnoughToCut(s.gopMs); }

void adaptKeep(DecodeLag& s) {
    if (!cuttable(s)) {
        s.keep = DECODE_KEEP_ALL;
        return;
    }
    if (s.laggedThisGop) {
        s.keep = std::min(s.keep, s.gopFrames) * 3 / 4;
        return;
    }
    if (s.keep == DECODE_KEEP_ALL) return;
    s.keep += std::max<uint32_t>(1, s.keep / 4);
    if (s.keep >= s.gopFrames) s.keep = DECODE_KEEP_ALL;
}

void startGop(DecodeLag& s, const LagPacket& p) {
    if (s.keySeen) {
        s.gopFrames = s.afterKey;
        s.gopMs = s.keyTimed && p.timed ? p.mediaMs - s.keyMediaMs : -1;
        adaptKeep(s);
    }
    s.keySeen = true;
    s.keyTimed = p.timed;
    s.keyMediaMs = p.mediaMs;
    s.afterKey = s.decodedAfterKey = 0;
    s.cutting = s.laggedThisGop = false;
}

// The decision for the first packet of a picture.
LagAction pictureAction(DecodeLag& s, const LagPacket& p) {
    if (p.key) {
        startGop(s, p);
        return LagAction::Decode;
    }
    if (!s.keySeen) return LagAction::Decode;
    ++s.afterKey;
    if (s.cutting) return LagAction::Skip;
    if (cuttable(s)) {
        // Lag counts against `keep` only where `keep` did not cut already.
        const bool spent = s.decodedAfterKey >= std::min(s.keep, s.shedKeep);
        const bool lagging = p.timed && s.lagMs > DECODE_LAG_CUT_MS;
        if (spent || lagging) {
            s.cutting = true;
            s.laggedThisGop = !spent;
            return LagAction::Cut;
        }
    }
    ++s.decodedAfterKey;
    return LagAction::Decode;
}

}  // namespace

LagAction nextLagAction(DecodeLag& s, const LagPacket& p) {
    measure(s, p);
    const bool samePicture = p.timed && s.lastTimed && p.mediaMs == s.lastMediaMs;
    s.lastTimed = p.timed;
    s.lastMediaMs = p.mediaMs;
    if (samePicture) return s.lastDecoded ? LagAction::Decode : LagAction::Skip;
    const LagAction action = pictureAction(s, p);
    s.lastDecoded = action == LagAction::Decode;
    if (!s.lastDecoded) ++s.skipped;
    return action;
}
