#pragma once
// Writing the whole configuration file from the GUI's records.
#include <string>
#include <vector>

#include "boundary/state_records.h"
#include "foundation/core_error.h"
#include "platform/file_io.h"

// Writes state (deleted cameras left out) and layouts to path, safely
// (temporary file in the same folder, fsync, rename). While a partly loaded
// file is held (below), a save that would write exactly what was loaded is
// skipped and succeeds. goAhead: as for writeFileSafely.
Status writeConfigurationFile(const std::string& path, const StateSnapshot& state,
                              const std::vector<LayoutRecord>& layouts, const WriteGoAhead& goAhead = {});

// After a start-up that could read the file only in part: the file keeps what
// this run could not hold until a save writes something other than what was
// loaded (state and layouts as handed to the GUI).
void holdFileUntilChanged(const StateSnapshot& loaded, const std::vector<LayoutRecord>& layouts);
