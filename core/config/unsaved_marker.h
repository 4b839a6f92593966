#pragma once
// A quit whose last configuration save could not finish (the folder does not
// answer) is not silent: it is said on standard error as the program ends,
// and a marker file tells the next start, which logs it, has the window tell
// it, and removes the marker. The marker goes beside the configuration file;
// when that folder does not take it in time, into the runtime folder, named
// as the file's lock is (one name per configuration file).
#include <chrono>
#include <functional>
#include <string>

#include "foundation/core_error.h"

// The marker's path in the runtime folder for a configuration file ("" when
// there is no runtime folder). Resolves the file's folder: taken at start,
// while it answers, and kept for the exit.
std::string runtimeUnsavedMarkerPath(const std::string& configPath);
// At exit, when the last save did not finish in time. Each marker is written
// on a thread of its own and waited for up to allowed: its folder may not
// answer either. The one beside the file first; runtimeMarker ("" : none)
// when that one failed or did not finish in time.
void tellUnsavedAtExit(const std::string& configPath, const std::string& runtimeMarker,
                       std::chrono::milliseconds allowed);
// At start, before the file is read: logs what the last run left and removes
// the markers in both places. True when there was one.
bool reportUnsavedFromLastRun(const std::string& configPath, const std::string& runtimeMarker);
// The marker's path beside a configuration file.
std::string unsavedMarkerPath(const std::string& configPath);
// Tests: what writes a marker instead of writeFileSafely (a folder that does
// not answer); null: the file again.
void setUnsavedMarkerWriter(std::function<Status(const std::string& path, const std::string& text)> write);
