#pragma once
// How much a stream's decoder may skip when its cell cannot show what it
// decodes. A pure rule: the stream thread feeds it one window of counts at a
// time and applies the level it returns.
//
// The ladder: Full decodes every frame; NonRef skips frames nothing refers to
// (B frames; a camera's usual I/P stream has none, so there it saves nothing);
// Prefix decodes each GOP's key frame and only its first `prefix` frames, about
// as many as the cell showed (a P frame refers to the one before it, so only a
// GOP's tail can be left out); KeyOnly decodes key frames only. Key frames
// alone give one picture per GOP (0.5 frames/s at a 2 s GOP), so KeyOnly is
// taken only when the cell already shows fewer pictures than the key frames
// would give: then it loses nothing the user sees and frees the decoding of
// every other frame for the cells that can still be drawn. Prefix and KeyOnly
// need key frames at least every DECODE_KEY_ONLY_MAX_GOP_MS, or the cell would
// look stalled between them. Low share must last a few windows before a step
// up (a short dip changes nothing), and a step back down needs a longer run of
// windows where nearly every decoded frame was shown (no flapping). At Prefix
// a shorter such run doubles `prefix` until it covers the GOP: a stream cut
// back while the machine was busy (say at start-up) gets its pictures back
// within seconds once the CPU is there, and every stream keeps probing for
// its fair part of the machine.
#include <cstdint>

enum class DecodeLevel : uint8_t { Full = 0, NonRef = 1, Prefix = 2, KeyOnly = 3 };
constexpr int DECODE_LEVEL_COUNT = 4;

const char* decodeLevelName(DecodeLevel level);

// One window of a stream's frames: decoded by the decoder (at the level then
// in force), shed (decoded but not converted: the cell had not drawn the last
// one), presented (handed to the cell), key frames among the decoded, and the
// window's length; and the last whole GOP as the stream thread saw it (its
// length in media ms, -1 when not known, and its pictures after the key).
struct DecodeWindow {
    uint32_t decoded = 0;
    uint32_t shed = 0;
    uint32_t presented = 0;
    uint32_t keys = 0;
    int64_t ms = 0;
    int64_t gopMs = -1;
    uint32_t gopFrames = 0;
};

// The rule's memory between windows.
struct DecodeShedding {
    DecodeLevel level = DecodeLevel::Full;
    int lowWindows = 0;   // consecutive windows with a low presented share
    int highWindows = 0;  // consecutive windows with nearly every frame presented
    // Sums over the current run of low windows.
    uint64_t lowPresented = 0;
    uint64_t lowKeys = 0;
    int64_t lowMs = 0;
    // Pictures after each key frame decoded at Prefix.
    uint32_t prefix = UINT32_MAX;
};

constexpr int64_t DECODE_WINDOW_MS = 1000;  // the stream thread's window length
// Low: under half the decoded frames presented; high: at least 90 %.
constexpr int DECODE_RISE_WINDOWS = 3;     // low windows in a row before a step up
constexpr int DECODE_RECOVER_WINDOWS = 5;  // high windows in a row before a step down
constexpr int DECODE_PREFIX_GROW_WINDOWS = 2;  // high windows in a row before `prefix` doubles
// KeyOnly is never taken when key frames come less often than this: the
// stream would go so long without a decoded frame that it looks stalled.
constexpr int64_t DECODE_KEY_ONLY_MAX_GOP_MS = 4000;

// A GOP of this media length (ms; not above 0: not known) may have its tail
// left out: the cell waits at most DECODE_KEY_ONLY_MAX_GOP_MS for the next key.
inline bool gopShortEnoughToCut(int64_t gopMs) { return gopMs > 0 && gopMs <= DECODE_KEY_ONLY_MAX_GOP_MS; }

// Feeds one window; returns the level to decode at from now on. A window
// without a decoded frame says nothing and changes nothing.
DecodeLevel nextDecodeLevel(DecodeShedding& state, const DecodeWindow& window);

// How many pictures after each key frame the level lets the stream decode
// (UINT32_MAX: all of them).
uint32_t decodeKeepOf(const DecodeShedding& state);
