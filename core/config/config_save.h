#pragma once
// Writing the whole configuration file from the GUI's records.
#include <string>
#include <vector>

#include "boundary/state_records.h"
#include "core/core_error.h"

// Writes state (deleted cameras left out) and layouts to path, safely
// (temporary file in the same folder, fsync, rename).
Status writeConfigurationFile(const std::string& path, const StateSnapshot& state,
                              const std::vector<LayoutRecord>& layouts);
