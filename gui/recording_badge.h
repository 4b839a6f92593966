#pragma once
// Whether a cell shows its REC badge for a state reported by gui_set_recording.
#include "boundary/coded_values.h"

// Only a running recording lights the badge: saved, failed and "nothing
// recorded" all mean no file is being written.
constexpr bool recordingBadgeShown(int state) { return state == RECORDING_STARTED; }
