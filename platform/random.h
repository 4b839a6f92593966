#pragma once
// Random bytes from the system (getrandom) and random version-4 GUIDs in
// lower-case 8-4-4-4-12 form: one maker for core and GUI.
#include <cstddef>
#include <string>

bool randomBytes(void* out, std::size_t n);
// A new id, or an empty string when the system's random source failed.
std::string newGuidString();
