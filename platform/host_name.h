#pragma once
// This machine's host name, whole (not cut to a short buffer).
#include <string>

// Empty when it cannot be read.
std::string hostName();
