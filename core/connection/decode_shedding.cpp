#include "core/connection/decode_shedding.h"

namespace {

bool lowShare(const DecodeWindow& w) { return uint64_t{w.presented} * 2 < w.decoded; }
bool highShare(const DecodeWindow& w) { return uint64_t{w.presented} * 10 >= uint64_t{w.decoded} * 9; }

// From NonRef, KeyOnly pays only when the cell shows fewer pictures than the
// key frames alone would give, and the key frames come often enough.
bool keyOnlyPays(const DecodeShedding& s) {
    if (s.lowKeys == 0 || s.lowPresented >= s.lowKeys) return false;
    return static_cast<int64_t>(s.lowKeys) * DECODE_KEY_ONLY_MAX_GOP_MS >= s.lowMs;
}

void clearRuns(DecodeShedding& s) {
    s.lowWindows = s.highWindows = 0;
    s.lowPresented = s.lowKeys = 0;
    s.lowMs = 0;
}

void stepTo(DecodeShedding& s, DecodeLevel level) {
    s.level = level;
    clearRuns(s);
}

}  // namespace

const char* decodeLevelName(DecodeLevel level) {
    switch (level) {
        case DecodeLevel::Full: return "full";
        case DecodeLevel::NonRef: return "nonref";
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
        if (s.lowWindows < DECODE_RISE_WINDOWS) return s.level;
        if (s.level == DecodeLevel::Full) stepTo(s, DecodeLevel::NonRef);
        else if (s.level == DecodeLevel::NonRef && keyOnlyPays(s)) stepTo(s, DecodeLevel::KeyOnly);
        return s.level;
    }
    s.lowWindows = 0;
    s.lowPresented = s.lowKeys = 0;
    s.lowMs = 0;
    if (!highShare(w)) {
        s.highWindows = 0;
        return s.level;
    }
    if (++s.highWindows < DECODE_RECOVER_WINDOWS || s.level == DecodeLevel::Full) return s.level;
    stepTo(s, static_cast<DecodeLevel>(static_cast<int>(s.level) - 1));
    return s.level;
}
