#pragma once
// The timing rules of a held PTZ or focus button, apart from any window so
// they are tested alone: a press sends a short nudge at once, a move is
// repeated while the button stays down, and a PTZ stop is never sent earlier
// than 400 ms after its press.
#include <cstdint>

inline constexpr int HOLD_REPEAT_MS = 200;   // one timed move per tick while held
inline constexpr int HOLD_MIN_MS = 400;      // earliest stop after the press
inline constexpr int HOLD_MOVE_TIMEOUT_S = 2;  // a lost stop still ends the move

// How long to wait before the stop of a PTZ hold pressed at pressMs and
// released at nowMs (both monotonic): 0 means at once. A clock that went
// backwards counts as no time elapsed.
int64_t holdStopDelayMs(int64_t pressMs, int64_t nowMs);

// The factor a speed slider value (1..10) gives the move vectors: 0.1 to 1.0.
float holdSpeedFactor(int sliderValue);
