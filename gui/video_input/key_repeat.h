#pragma once
// The keyboard's auto-repeat delay as the X server applies it now (the user
// may change it while the program runs: xset r rate). GUI thread only.

// Milliseconds from a key's press to its first auto-repeat; -1 when unknown
// (no X display, or the server does not say).
int keyRepeatDelayMs();
