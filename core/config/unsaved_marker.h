#pragma once
// A quit whose last configuration save could not finish (the folder does not
// answer) is not silent: it is said on standard error as the program ends,
// and a marker file beside the configuration file tells the next start, which
// logs it and removes the marker.
#include <chrono>
#include <string>

// At exit, when the last save did not finish in time. The marker is written
// on a thread of its own and waited for up to allowed: its folder may not
// answer either.
void tellUnsavedAtExit(const std::string& configPath, std::chrono::milliseconds allowed);
// At start, before the file is read: logs what the last run left, and removes the marker.
void reportUnsavedFromLastRun(const std::string& configPath);
// The marker's path for a configuration file.
std::string unsavedMarkerPath(const std::string& configPath);
