#pragma once
// The standard output of a shell command run by a test (xdotool, ffprobe, python).
#include <string>

std::string commandOutput(const std::string& command);
