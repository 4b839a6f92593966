#pragma once
// Reads a property of a running mpv through its JSON IPC socket
// (--input-ipc-server). The wall benchmark's mpv peer counts its frames so.
#include <string>

// The numeric value of property name, or -1 when mpv did not answer within
// about a second or the value is not a number.
double mpvNumberProperty(const std::string& socketPath, const std::string& name);
