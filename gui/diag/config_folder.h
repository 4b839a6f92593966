#pragma once
// The folder that holds the configuration file, and so the log: the
// executable's folder when "halvorine-vivuvoz.xml" is there (portable use),
// else the per-user data folder (created with parents). UTF-8 paths, unchanged.
#include <string>

#include "platform/paths.h"  // Result

Result<std::string> configurationFolder();
// The same rule for a given executable folder.
Result<std::string> configurationFolderFor(const std::string& exeFolder);
