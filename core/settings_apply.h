#pragma once
// on_settings_changed: brings the camera objects in line with the GUI's state
// (deletions, additions, changed connection or PTZ settings) and rewrites the
// whole configuration file from it.
#include <vector>

#include "boundary/state_records.h"

namespace entry_points {
void on_settings_changed(void* ctx);
}

// The GUI's state and layouts as the configuration file gets them: counts
// limited to the records' room, values outside their ranges brought in.
void normalizeForSave(StateSnapshot& state, std::vector<LayoutRecord>& layouts);
