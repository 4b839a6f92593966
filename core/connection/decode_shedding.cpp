#include "core/connection/decode_shedding.h"

#include <algorithm>

namespace {

bool lowShare(const DecodeWindow& w) { return uint64_t{w.presented} * 2 < w.decoded; }
bool highShare(const DecodeWindow& w) { return uint64_t{w.presented} * 10 >= uint64_t{w.decoded} * 9; }

// Key frames came often enough in the low run to show the stream moving.
bool keysOftenEnough(const DecodeShedding& s) {
    return s.lowKeys > 0 && static_cast<int64_t>(s.lowKeys) * DECODE_KEY_ONLY_MAX_GOP_MS >= s.lowMs;
}

// KeyOnly pays only when the cell shows fewer pictures than the key frames
// alone would give, and the key frames come often enough.
bool keyOnlyPays(const DecodeShedding& s) { return s.lowPresented < s.lowKeys && keysOftenEnough(s); }

// The last GOP is known, short enough to leave its tail out, and has a tail.
bool gopCuttable(const DecodeWindow& w) {
    return gopShortEnoughToCut(w.gopMs) && w.gopFrames > 0;
}

// The pictures after each key frame to decode: what the cell showed per GOP
// in the low run, and a quarter more so it never waits for one.
uint32_t prefixFor(const DecodeShedding& s, const DecodeWindow& w) {
    const int64_t shownPerGop = s.lowMs > 0 ? static_cast<int64_t>(s.lowPresented) * w.gopMs / s.lowMs : 0;
    return static_cast<uint32_t>(shownPerGop + shownPerGop / 4 + 1);
}

void clearRuns(DecodeShedding& s) {
    s.lowWindows = s.highWindows = 0;
    s.lowPresented = s.lowKeys = 0;
    s.lowMs = 0;
}

void stepTo(DecodeShedding& s, DecodeLevel level, uint32_t prefix = UINT32_MAX) {
    s.level = level;
    s.prefix = level == DecodeLevel::Prefix ? prefix : UINT32_MAX;
    clearRuns(s);
}

// A low run long enough: one rung further down, or at Prefix fewer pictures.
void shedMore(DecodeShedding& s, const DecodeWindow& w) {
    switch (s.level) {
        case DecodeLevel::Full: stepTo(s, DecodeLevel::NonRef); return;
        case DecodeLevel::NonRef:
        case DecodeLevel::Prefix: {
            if (keyOnlyPays(s)) {
                stepTo(s, DecodeLevel::KeyOnly);
                return;
            }
            if (!gopCuttable(w) || !keysOftenEnough(s)) return;
            const uint32_t prefix = std::min(prefixFor(s, w), s.prefix);
            if (prefix < w.gopFrames) stepTo(s, DecodeLevel::Prefix, prefix);
            else clearRuns(s);
            return;
        }
        case DecodeLevel::KeyOnly: return;
    }
}

// A recovered run: one rung back up; at Prefix twice the pictures first,
// until they cover the GOP.
void shedLess(DecodeShedding& s, const DecodeWindow& w) {
    switch (s.level) {
        case DecodeLevel::Full: return;
        case DecodeLevel::NonRef: stepTo(s, DecodeLevel::Full); return;
        case DecodeLevel::Prefix: {
            const uint32_t prefix = s.prefix + std::max<uint32_t>(1, s.prefix);
            if (gopCuttable(w) && prefix < w.gopFrames) stepTo(s, DecodeLevel::Prefix, prefix);
            else stepTo(s, DecodeLevel::NonRef);
            return;
        }
        case DecodeLevel::KeyOnly:
            if (gopCuttable(w)) stepTo(s, DecodeLevel::Prefix, 1);
            else stepTo(s, DecodeLevel::NonRef);
            return;
    }
}

}  // namespace

const char* decodeLevelName(DecodeLevel level) {
    switch (level) {
        case DecodeLevel::Full: return "full";
        case DecodeLevel::NonRef: return "nonref";
        case DecodeLevel::Prefix: return "prefix";
        case DecodeLevel::KeyOnly: return "keyonly";
    }
    return "full";
}

DecodeLevel nextDecodeLevel(DecodeShedding& s, const DecodeWindow& w) {
    if (w.decoded == 0) return s.level;
    if (lowShare(w)) {
        s.highWindows = 0;
        ++s.lowWindows;
        s.lowPresented += w.presented;
        s.lowKeys += w.keys;
        s.lowMs += w.ms;
        if (s.lowWindows >= DECODE_RISE_WINDOWS) shedMore(s, w);
        return s.level;
    }
    s.lowWindows = 0;
    s.lowPresented = s.lowKeys = 0;
    s.lowMs = 0;
    if (!highShare(w)) {
        s.highWindows = 0;
        return s.level;
    }
    const int needed = s.level == DecodeLevel::Prefix ? DECODE_PREFIX_GROW_WINDOWS : DECODE_RECOVER_WINDOWS;
    if (++s.highWindows >= needed) shedLess(s, w);
    return s.level;
}

uint32_t decodeKeepOf(const DecodeShedding& s) {
    switch (s.level) {
        case DecodeLevel::Prefix: return s.prefix;
        case DecodeLevel::KeyOnly: return 0;
        default: return UINT32_MAX;
    }
}
