#pragma once
// Where the configuration file is: beside the program when a file of that name
// is there (portable use), else in the per-user data folder, else beside the
// program anyway.
#include <string>

#include "foundation/core_error.h"

// Fails only when the program's own folder cannot be determined.
Result<std::string> configPath();
